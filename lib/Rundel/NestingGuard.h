// Keeps recursion over values within the stack.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/SMLoc.h"

namespace vorn {

/// One level of a recursive walk over a value. A value can be wrapped again by every def of the
/// input, so the parser's own limit on nesting does not bound it.
class NestingGuard {
public:
  /// One level too many is a fatal error at `Locs`.
  explicit NestingGuard(ArrayRef<SMLoc> Locs) {
    if (++Depth > MaxDepth)
      PrintFatalError(Locs, "Value is nested too deeply");
  }
  ~NestingGuard() { --Depth; }

  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

private:
  /// Chosen so that the usual 8 MB of stack suffice even under the sanitizers.
  static constexpr unsigned MaxDepth = 4000;

  /// Shared by all walks, because they call each other.
  static inline unsigned Depth = 0;
};

} // namespace vorn
