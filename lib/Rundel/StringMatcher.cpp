// Writes code that finds a string among a fixed set, by its length and then character by character.

#include "vorn/Rundel/StringMatcher.h"

#include "vorn/ADT/Twine.h"
#include "vorn/Rundel/Error.h"

#include <algorithm>
#include <tuple>

namespace vorn {
namespace {

using StringPair = StringMatcher::StringPair;

/// `Text` with its line breaks as escapes, to be quoted in a comment that goes on after it.
std::string escapeLineBreaks(StringRef Text) {
  std::string Result;
  for (const char C : Text) {
    if (C == '\n' || C == '\r')
      Result += C == '\n' ? "\\n" : "\\r";
    else
      Result += C;
  }
  return Result;
}

/// Removes and returns the leading run of `Pairs` whose strings have the same `Key`.
template <typename KeyFn>
std::span<const StringPair* const> takeRun(std::span<const StringPair* const>& Pairs, KeyFn Key) {
  const auto End = std::ranges::find_if(
      Pairs, [&](const StringPair* Pair) { return Key(Pair->first) != Key(Pairs[0]->first); });
  const auto Run = Pairs.first(End - Pairs.begin());
  Pairs = Pairs.subspan(Run.size());
  return Run;
}

void emitCaseComment(raw_ostream& OS, size_t NumStrings) {
  OS << ":\t // " << NumStrings << (NumStrings == 1 ? " string" : " strings") << " to match.\n";
}

} // namespace

void StringMatcher::Emit(unsigned Indent) const {
  if (Matches.empty())
    return;

  // In this order every case of every switch is one run of neighbours.
  std::vector<const StringPair*> Sorted;
  for (const StringPair& Match : Matches)
    Sorted.push_back(&Match);
  std::ranges::sort(Sorted, {}, [](const StringPair* Pair) {
    return std::pair(Pair->first.size(), std::string_view(Pair->first));
  });

  const unsigned Margin = 2 * Indent + 2;
  OS.indent(Margin) << "switch (" << StrVariableName << ".size()) {\n";
  OS.indent(Margin) << "default: break;\n";
  for (Candidates Rest = Sorted; !Rest.empty();) {
    const Candidates Group = takeRun(Rest, [](const std::string& S) { return S.size(); });
    OS.indent(Margin) << "case " << Group[0]->first.size();
    emitCaseComment(OS, Group.size());
    if (EmitStringMatcherForChar(Group, 0, Indent))
      startLine(Indent) << "break;\n";
  }
  OS.indent(Margin) << "}\n";
}

bool StringMatcher::EmitStringMatcherForChar(Candidates Group, size_t CharNo,
                                             unsigned Level) const {
  // What the first and the last string share, all of them share.
  const std::string& First = Group.front()->first;
  const size_t Shared = std::ranges::mismatch(First, Group.back()->first).in1 - First.begin();
  if (Shared > CharNo)
    emitComparison(StringRef(First).slice(CharNo, Shared), CharNo, Level);

  if (Shared < First.size()) {
    emitSwitch(Group, Shared, Level);
    return true;
  }
  if (Group.size() > 1)
    PrintFatalError("Duplicate string '" + First + "' in string matcher");
  emitCode(*Group.front(), Level);
  return false;
}

void StringMatcher::emitSwitch(Candidates Group, size_t CharNo, unsigned Level) const {
  startLine(Level) << "switch (" << StrVariableName << '[' << CharNo << "]) {\n";
  startLine(Level) << "default: break;\n";
  while (!Group.empty()) {
    const Candidates Case = takeRun(Group, [&](const std::string& S) { return S[CharNo]; });
    const StringRef Char = StringRef(Case[0]->first).substr(CharNo, 1);
    startLine(Level) << "case '" << escapeForLiteral(Char, '\'') << '\'';
    emitCaseComment(OS, Case.size());
    if (EmitStringMatcherForChar(Case, CharNo + 1, Level + 1))
      startLine(Level) << "  break;\n";
  }
  startLine(Level) << "}\n";
}

void StringMatcher::emitComparison(StringRef Expected, size_t CharNo, unsigned Level) const {
  if (Expected.size() == 1)
    startLine(Level) << "if (" << StrVariableName << '[' << CharNo << "] != '"
                     << escapeForLiteral(Expected, '\'') << "')\n";
  else
    startLine(Level) << "if (memcmp(" << StrVariableName << ".data()+" << CharNo << ", \""
                     << escapeForLiteral(Expected) << "\", " << Expected.size() << "))\n";
  startLine(Level) << "  break;\n";
}

void StringMatcher::emitCode(const StringPair& Match, unsigned Level) const {
  auto [Line, Rest] = StringRef(Match.second).split('\n');
  startLine(Level) << Line << "\t // \"" << escapeLineBreaks(Match.first) << "\"\n";
  while (!Rest.empty()) {
    std::tie(Line, Rest) = Rest.split('\n');
    startLine(Level) << Line << '\n';
  }
}

} // namespace vorn
