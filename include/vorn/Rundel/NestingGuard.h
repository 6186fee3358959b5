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

/// The stack that the run has: `RunStackSize`, or less where no thread of that stack could be made
/// and the work runs on what is left of the caller's. Set by the main routine before the parse.
inline size_t RunStackInUse = RunStackSize;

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
    else if (OutermostFrame - Frame > static_cast<intptr_t>(RunStackInUse / StackShare))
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
  static constexpr size_t StackShare = 4;
#else
  static constexpr size_t StackShare = 16;
#endif

  static inline unsigned Depth = 0;
  static inline intptr_t OutermostFrame = 0;
};

} // namespace vorn
