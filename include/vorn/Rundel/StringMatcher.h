// Writes code that finds a string among a fixed set, by its length and then character by character.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/raw_ostream.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

/// Writes nested switches that run the code paired with the string that a variable holds, and fall
/// out at the end if there is none. The variable must offer size(), data() and indexing.
class StringMatcher {
public:
  /// A string and the code to run for it. Two equal strings in one matcher are a fatal error.
  using StringPair = std::pair<std::string, std::string>;

  StringMatcher(StringRef StrVariableName, const std::vector<StringPair>& Matches, raw_ostream& OS)
      : StrVariableName(StrVariableName), Matches(Matches), OS(OS) {}

  /// `Indent` is the level of the surrounding code, 0 directly inside a function.
  void Emit(unsigned Indent = 0) const;

private:
  /// Strings of one length, in ascending order.
  using Candidates = std::span<const StringPair* const>;

  /// Tells apart strings that agree before `CharNo`. Returns whether the code can fall out.
  bool EmitStringMatcherForChar(Candidates Group, size_t CharNo, unsigned Level) const;
  void emitSwitch(Candidates Group, size_t CharNo, unsigned Level) const;
  void emitComparison(StringRef Expected, size_t CharNo, unsigned Level) const;
  void emitCode(const StringPair& Match, unsigned Level) const;
  raw_ostream& startLine(unsigned Level) const { return OS.indent(2 * Level + 4); }

  StringRef StrVariableName;
  const std::vector<StringPair>& Matches;
  raw_ostream& OS;
};

} // namespace vorn
