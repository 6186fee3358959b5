// Traces that are written only on request: -debug enables all of them, -debug-only=a,b those of
// the named debug types.

#pragma once

#include "vorn/Support/raw_ostream.h"

namespace vorn {

/// Set by -debug and by a non-empty -debug-only.
extern bool DebugFlag;

/// A program that sets this before its first trace makes -debug-buffer-size take effect.
extern bool EnableDebugBuffering;

/// True when -debug-only named `Type`, or named no type at all.
bool isCurrentDebugType(const char* Type);

/// The stream for traces; it ends up on standard error.
raw_ostream& dbgs();

} // namespace vorn

/// Runs the statements only when traces of the debug type `Type` are enabled.
#define DEBUG_WITH_TYPE(Type, ...)                               \
  do {                                                           \
    if (::vorn::DebugFlag && ::vorn::isCurrentDebugType(Type)) { \
      __VA_ARGS__;                                               \
    }                                                            \
  } while (false)

/// Runs the statements only when traces of the file's own `DEBUG_TYPE` are enabled.
#define DEBUG(...) DEBUG_WITH_TYPE(DEBUG_TYPE, __VA_ARGS__)
