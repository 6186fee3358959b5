// Bracket expressions, with the character classes and the character names of the POSIX locale.

#include "PatternReader.h"

#include <algorithm>
#include <iterator>

namespace vorn::regex {
namespace {

struct CharClass {
  StringRef Name;
  /// The first and the last character of each range.
  StringRef Ranges;
};

constexpr CharClass Classes[] = {
    {"alnum", "09AZaz"},   {"alpha", "AZaz"},   {"blank", "  \t\t"}, {"cntrl", "\x01\x1f\x7f\x7f"},
    {"digit", "09"},       {"graph", "!~"},     {"lower", "az"},     {"print", " ~"},
    {"punct", "!/:@[`{~"}, {"space", "\t\r  "}, {"upper", "AZ"},     {"xdigit", "09AFaf"},
};

/// The names of consecutive characters, separated by blanks.
struct NameRun {
  unsigned char First;
  StringRef Names;
};

constexpr NameRun CharacterNames[] = {
    {'\0', "NUL SOH STX ETX EOT ENQ ACK BEL BS HT LF VT FF CR SO SI"},
    {'\x10', "DLE DC1 DC2 DC3 DC4 NAK SYN ETB CAN EM SUB ESC FS GS RS US"},
    {'\a', "alert backspace tab newline vertical-tab form-feed carriage-return"},
    {'\x1c', "IS4 IS3 IS2 IS1"},
    {' ', "space exclamation-mark quotation-mark number-sign dollar-sign percent-sign ampersand"},
    {'\'', "apostrophe left-parenthesis right-parenthesis asterisk plus-sign comma"},
    {'-', "hyphen period slash"},
    {'-', "hyphen-minus full-stop solidus"},
    {'0', "zero one two three four five six seven eight nine"},
    {':', "colon semicolon less-than-sign equals-sign greater-than-sign question-mark"},
    {'@', "commercial-at"},
    {'[', "left-square-bracket backslash right-square-bracket circumflex underscore grave-accent"},
    {'\\', "reverse-solidus"},
    {'^', "circumflex-accent low-line"},
    {'{', "left-brace vertical-line right-brace tilde DEL"},
    {'{', "left-curly-bracket"},
    {'}', "right-curly-bracket"},
};

void addRange(CharSet& Set, unsigned First, unsigned Last) {
  for (unsigned C = First; C <= Last; ++C)
    Set.set(C);
}

/// Reads a character, or the name of one, and the Terminator after it.
unsigned char parseNamedCharacter(PatternReader& Reader, StringRef Terminator) {
  const StringRef Name = Reader.take(Reader.rest().find(Terminator));
  Reader.require(Reader.eat(Terminator), VORN_REG_EBRACK);
  if (Name.size() == 1)
    return Name.front();
  for (auto [Code, Names] : CharacterNames) {
    for (; !Names.empty(); Names = Names.split(' ').second) {
      if (Names.split(' ').first == Name)
        return Code;
      ++Code;
    }
  }
  Reader.fail(VORN_REG_ECOLLATE);
  return '\0';
}

unsigned char parseSymbol(PatternReader& Reader) {
  Reader.require(!Reader.atEnd(), VORN_REG_EBRACK);
  return Reader.eat("[.") ? parseNamedCharacter(Reader, ".]") : Reader.next();
}

void parseClass(PatternReader& Reader, CharSet& Set) {
  Reader.require(!Reader.atEnd(), VORN_REG_EBRACK);
  const StringRef Rest = Reader.rest();
  const StringRef Name = Reader.take(std::ranges::find_if_not(Rest, isAlpha) - Rest.begin());
  const CharClass* Class = std::ranges::find(Classes, Name, &CharClass::Name);
  if (Class == std::end(Classes))
    return Reader.fail(VORN_REG_ECTYPE);
  for (size_t I = 0; I != Class->Ranges.size(); I += 2)
    addRange(Set, Class->Ranges[I], Class->Ranges[I + 1]);
  Reader.require(!Reader.atEnd(), VORN_REG_EBRACK);
  Reader.require(Reader.eat(":]"), VORN_REG_ECTYPE);
}

/// In this locale a character is equivalent only to itself.
void parseEquivalenceClass(PatternReader& Reader, CharSet& Set) {
  Reader.require(!Reader.sees("-") && !Reader.sees("]"), VORN_REG_ECOLLATE);
  Set.set(parseNamedCharacter(Reader, "=]"));
}

void parseRange(PatternReader& Reader, CharSet& Set) {
  Reader.require(!Reader.sees("-"), VORN_REG_ERANGE);
  const unsigned char First = parseSymbol(Reader);
  const unsigned char Last = !Reader.sees("-]") && Reader.eat("-") ? parseSymbol(Reader) : First;
  Reader.require(First <= Last, VORN_REG_ERANGE);
  addRange(Set, First, Last);
}

CharSet parseMembers(PatternReader& Reader) {
  CharSet Set;
  if (Reader.sees("]") || Reader.sees("-"))
    Set.set(Reader.next());
  while (!Reader.atEnd() && !Reader.sees("]")) {
    if (Reader.sees("-]"))
      Set.set(Reader.next());
    else if (Reader.eat("[:"))
      parseClass(Reader, Set);
    else if (Reader.eat("[="))
      parseEquivalenceClass(Reader, Set);
    else
      parseRange(Reader, Set);
  }
  Reader.require(Reader.eat("]"), VORN_REG_EBRACK);
  return Set;
}

} // namespace

void addOtherCases(CharSet& Set) {
  for (char Lower = 'a'; Lower <= 'z'; ++Lower) {
    if (Set[Lower] || Set[toUpper(Lower)])
      Set.set(Lower).set(toUpper(Lower));
  }
}

CharSet parseBracket(PatternReader& Reader, unsigned Flags) {
  const bool IsNegated = Reader.eat("^");
  CharSet Set = parseMembers(Reader);
  if (Flags & VORN_REG_ICASE)
    addOtherCases(Set);
  if (IsNegated && (Flags & VORN_REG_NEWLINE))
    Set.set('\n');
  return IsNegated ? ~Set : Set;
}

} // namespace vorn::regex
