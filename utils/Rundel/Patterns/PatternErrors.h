// The errors in patterns that end the run, and the bound on the depth of patterns.

#pragma once

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

namespace vorn {

/// Ends the run with "In <name>: <message>" at the record that holds the pattern. After an error
/// that `TreePattern::error` reports in the same words, the run goes on.
[[noreturn]] inline void reportFatalPatternError(const Record* Owner, const Twine& Message) {
  PrintFatalError(Owner, "In " + Owner->getName() + ": " + Message);
}

/// One level of a walk that builds a pattern tree or follows a chain of fragments. Bounding these
/// walks bounds the trees, so that all later walks may recurse freely.
class PatternLevel {
public:
  /// One level too many is a fatal error at `Owner`.
  explicit PatternLevel(const Record* Owner) {
    if (++Depth > MaxDepth)
      reportFatalPatternError(Owner, "Pattern is nested too deeply!");
  }
  ~PatternLevel() { --Depth; }

  PatternLevel(const PatternLevel&) = delete;
  PatternLevel& operator=(const PatternLevel&) = delete;

private:
  static constexpr unsigned MaxDepth = 500;
  static inline unsigned Depth = 0;
};

} // namespace vorn
