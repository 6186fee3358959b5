// The position in a pattern and the first error, shared by the parts of the parser.

#pragma once

#include "Engine.h"
#include "Program.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/StringRef.h"

namespace vorn::regex {

/// After an error the pattern seems to have ended, so that every loop of the parser stops by
/// itself.
class PatternReader {
public:
  explicit PatternReader(StringRef Pattern) : Rest(Pattern) {}

  StringRef rest() const { return Rest; }
  bool atEnd() const { return Rest.empty(); }
  bool sees(StringRef Text) const { return Rest.starts_with(Text); }
  bool seesDigit(size_t Ahead = 0) const { return Ahead < Rest.size() && isDigit(Rest[Ahead]); }

  /// The next Count characters, or as many as there are.
  StringRef take(size_t Count) { return std::exchange(Rest, Rest.substr(Count)).substr(0, Count); }
  /// The next character; NUL at the end.
  unsigned char next() { return atEnd() ? '\0' : take(1).front(); }
  /// Skips Text if it comes next.
  bool eat(StringRef Text) { return sees(Text) && !take(Text.size()).empty(); }

  RegexStatus status() const { return Status; }
  void fail(RegexStatus Error) {
    if (Status == VORN_REG_OK)
      Status = Error;
    Rest = {};
  }
  void require(bool Condition, RegexStatus Error) {
    if (!Condition)
      fail(Error);
  }

private:
  StringRef Rest;
  RegexStatus Status = VORN_REG_OK;
};

/// Reads a bracket expression, from after its `[`, and returns its members under the compile Flags.
CharSet parseBracket(PatternReader& Reader, unsigned Flags);

/// Adds the other case of each letter.
void addOtherCases(CharSet& Set);

} // namespace vorn::regex
