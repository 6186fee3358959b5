// Keeps recursion over values within the stack.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/SMLoc.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

/// The stack on which the main routine parses the input and runs the action, whatever the system
/// gives the main thread. The limits on nesting are shares of it.
inline constexpr size_t RunStackSize = size_t{64} << 20;

/// One level of a recursive walk over a value. A value can be wrapped again by every def of the
/// input, so the parser's own limit on nesting does not bound it.
///
/// The limit is one of bytes, not of levels: the walks call each other, and the size of their
/// frames differs tenfold between builds. An optimised build gets some ten thousand levels deep.
class NestingGuard {
public:
  /// One level too many is a fatal error at `Locs`.
  explicit NestingGuard(ArrayRef<SMLoc> Locs) {
    const auto Frame = reinterpret_cast<intptr_t>(__builtin_frame_address(0));
    if (Depth++ == 0)
      OutermostFrame = Frame;
    else if (OutermostFrame - Frame > StackBudget)
      reportTooDeep(Locs);
  }
  ~NestingGuard() { --Depth; }

  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

private:
  [[noreturn]] static void reportTooDeep(ArrayRef<SMLoc> Locs) {
    PrintFatalError(Locs, "Value is nested too deeply");
  }

  /// The rest is the parser's and the backends', which recurse on their own account. The address
  /// sanitizer's frames are some ten times larger, so it gets a larger share for the same depth.
#ifdef __SANITIZE_ADDRESS__
  static constexpr intptr_t StackBudget = RunStackSize / 4;
#else
  static constexpr intptr_t StackBudget = RunStackSize / 16;
#endif

  static inline unsigned Depth = 0;
  static inline intptr_t OutermostFrame = 0;
};

} // namespace vorn
