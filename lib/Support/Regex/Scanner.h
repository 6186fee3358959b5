// Runs a program over a text along all paths at once, in time linear in both.

#pragma once

#include "Program.h"
#include "vorn/ADT/StringRef.h"

#include <optional>

namespace vorn::regex {

/// The characters of a text from Start up to End.
struct TextRange {
  size_t Start;
  size_t End;
};

/// Takes a back reference for its stand-in, so with those a match is only a candidate.
class Scanner {
public:
  Scanner(const vorn_regprog& Program, StringRef Text, unsigned MatchFlags)
      : Program(Program), Text(Text), MatchFlags(MatchFlags) {}

  const vorn_regprog& program() const { return Program; }
  StringRef text() const { return Text; }

  /// Whether no path of the program gets anywhere without passing a `^`.
  static bool needsLineStart(const vorn_regprog& Program);

  /// For an anchored program: every match starts with one of these texts, and none of them starts
  /// with another.
  static std::vector<std::string> findPrefixes(const vorn_regprog& Program);

  /// If there is a match, a position that is not after the start of the leftmost one.
  std::optional<size_t> fastScan() const;
  /// The end of the longest match of Ops that starts at Range.Start and stays within Range.
  std::optional<size_t> slowScan(OpRange Ops, TextRange Range) const;
  /// The end of the longest match that starts at Range.Start and ends before Range.End.
  std::optional<size_t> shorterMatch(OpRange Ops, TextRange Range) const;
  bool matchesExactly(OpRange Ops, TextRange Range) const {
    return slowScan(Ops, Range) == Range.End;
  }

  /// Whether an anchor or word boundary holds in front of the character at Position.
  bool holds(OpCode Assertion, size_t Position) const;

private:
  bool enterPending(size_t Goal, size_t Position) const;
  void read(size_t Position) const;

  const vorn_regprog& Program;
  const StringRef Text;
  const unsigned MatchFlags;
};

} // namespace vorn::regex
