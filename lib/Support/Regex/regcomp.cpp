// Parses basic and extended regular expressions, and works out what lets the matcher reject most
// texts at a glance.

#include "Engine.h"

#include "PatternReader.h"
#include "ProgramBuilder.h"
#include "Scanner.h"

namespace vorn {
namespace regex {
namespace {

// Compiles a pattern in one pass from left to right and then derives the facts used to reject
// texts early. The parser reads through a PatternReader and emits operations as it goes; since a
// repetition or `|` comes after what it applies to, each level remembers the size of the list
// before an atom and passes it on as Start. The first error empties the reader, which ends the
// loops and recursion, and the unfinished program is dropped. The handle receives a program only
// on success.
constexpr unsigned MaxBound = 255;
/// The parser and the search for group positions recurse over groups.
constexpr unsigned MaxGroupDepth = 1000;

class Parser {
public:
  Parser(StringRef Pattern, vorn_regprog& Program)
      : Reader(Pattern), Out(Program), Flags(Program.Flags) {}

  RegexStatus run();

private:
  void parseLiteral();

  void parseAlternatives();
  void parseAlternative();
  void parseExtendedAtom();
  bool seesExtendedRepetition() const;
  void parseExtendedRepetition(size_t Start);

  void parseBasicSequence();
  void parseBasicAtom(bool IsFirst);

  void parseGroup(void (Parser::*ParseContents)(), StringRef Closer);
  void parseCommonAtom();
  void parseBounds(size_t Start, StringRef Closer);
  unsigned parseBound();

  // Outside any group a closer ends nothing. It reaches the atom parser instead, which refuses it
  // with VORN_REG_EPAREN.
  bool atEndOfGroup(StringRef Closer) const {
    return Reader.atEnd() || (Depth != 0 && Reader.sees(Closer));
  }
  // Needed after each atom, since nested bounds multiply: `((a{255}){255}){255}` would ask for
  // over 16 million copies.
  void checkSize() { Reader.require(!Out.isTooLarge(), VORN_REG_ESPACE); }

  PatternReader Reader;
  ProgramBuilder Out;
  const unsigned Flags;
  unsigned Depth = 0;
};

RegexStatus Parser::run() {
  // The two OP_END make whole() run from 1 to the last operation, which is the goal of a match.
  Out.emit(OP_END);
  if (Flags & VORN_REG_EXTENDED)
    parseAlternatives();
  else if (Flags & VORN_REG_LITERAL)
    parseLiteral();
  else
    parseBasicSequence();
  Out.emit(OP_END);
  checkSize();
  return Reader.status();
}

void Parser::parseLiteral() {
  Reader.require(!Reader.atEnd(), VORN_REG_EEMPTY);
  while (!Reader.atEnd())
    Out.emitCharacter(Reader.next());
}

void Parser::parseAlternatives() {
  // Whether there is a choice shows only after the first alternative, so openChoice inserts its
  // beginning here later.
  const size_t Start = Out.size();
  parseAlternative();
  if (!Reader.sees("|"))
    return;
  size_t Link = Out.openChoice(Start);
  while (Reader.eat("|")) {
    Link = Out.addAlternative(Link);
    parseAlternative();
  }
  Out.closeChoice(Link);
}

void Parser::parseAlternative() {
  const size_t Start = Out.size();
  while (!atEndOfGroup(")") && !Reader.sees("|")) {
    const size_t AtomStart = Out.size();
    const bool IsCaret = Reader.sees("^");
    parseExtendedAtom();
    // What is not taken as a repetition here is refused as the next atom.
    if (!IsCaret && seesExtendedRepetition())
      parseExtendedRepetition(AtomStart);
    checkSize();
  }
  // Besides `a||b` this refuses `a{0}` standing alone, because repeat removes the atom and leaves
  // nothing.
  Reader.require(Out.size() != Start, VORN_REG_EEMPTY);
}

void Parser::parseExtendedAtom() {
  // In `a**` the first star is taken after the atom and the second ends up here, as does the star
  // of `^*`.
  if (seesExtendedRepetition())
    Reader.fail(VORN_REG_BADRPT);
  else if (Reader.sees(")"))
    Reader.fail(VORN_REG_EPAREN);
  else if (Reader.eat("("))
    parseGroup(&Parser::parseAlternatives, ")");
  else if (Reader.eat("^"))
    Out.emit(OP_BOL);
  else if (Reader.eat("$"))
    Out.emit(OP_EOL);
  else
    parseCommonAtom();
}

bool Parser::seesExtendedRepetition() const {
  // A `{` without a digit after it is an ordinary character, as in `a{x`.
  return Reader.sees("*") || Reader.sees("+") || Reader.sees("?") ||
         (Reader.sees("{") && Reader.seesDigit(1));
}

void Parser::parseExtendedRepetition(size_t Start) {
  switch (Reader.next()) {
    case '*':
      return Out.star(Start);
    case '+':
      return Out.repeat(Start, 1, ProgramBuilder::Unlimited);
    case '?':
      return Out.repeat(Start, 0, 1);
    default:
      return parseBounds(Start, "}");
  }
}

void Parser::parseBasicSequence() {
  const size_t Start = Out.size();
  if (Reader.eat("^"))
    Out.emit(OP_BOL);
  // IsFirst is still true after a leading `^`, so in `^*` the star is a literal character.
  for (bool IsFirst = true; !atEndOfGroup("\\)"); IsFirst = false) {
    const size_t AtomStart = Out.size();
    parseBasicAtom(IsFirst);
    if (Reader.eat("*"))
      Out.star(AtomStart);
    else if (Reader.eat("\\{"))
      parseBounds(AtomStart, "\\}");
    checkSize();
  }
  Reader.require(Out.size() != Start, VORN_REG_EEMPTY);
}

void Parser::parseBasicAtom(bool IsFirst) {
  // A `$` is an anchor only at the end of the pattern or group; in `a$b` it stands for itself.
  if (Reader.sees("\\{") || (Reader.sees("*") && !IsFirst))
    Reader.fail(VORN_REG_BADRPT);
  else if (Reader.sees("\\)") || Reader.sees("\\}"))
    Reader.fail(VORN_REG_EPAREN);
  else if (Reader.eat("\\("))
    parseGroup(&Parser::parseBasicSequence, "\\)");
  else if (!Reader.eat("$"))
    parseCommonAtom();
  else if (atEndOfGroup("\\)"))
    Out.emit(OP_EOL);
  else
    Out.emitCharacter('$');
}

void Parser::parseGroup(void (Parser::*ParseContents)(), StringRef Closer) {
  // Too deep a nesting empties the reader, so the contents below are not entered and the recursion
  // stops.
  Reader.require(++Depth <= MaxGroupDepth, VORN_REG_ESPACE);
  const size_t Group = Out.openGroup();
  const size_t Start = Out.size();
  // An empty group is allowed, but the content parsers would refuse it with VORN_REG_EEMPTY.
  if (!atEndOfGroup(Closer))
    (this->*ParseContents)();
  Out.closeGroup(Group, Start);
  Reader.require(Reader.eat(Closer), VORN_REG_EPAREN);
  --Depth;
}

/// The atoms that both syntaxes write alike.
void Parser::parseCommonAtom() {
  if (Reader.eat(".")) {
    if (Flags & VORN_REG_NEWLINE)
      Out.emitSet(~CharSet().set('\n'));
    else
      Out.emit(OP_ANY);
  } else if (Reader.eat("[[:<:]]")) {
    Out.emit(OP_BOW);
  } else if (Reader.eat("[[:>:]]")) {
    Out.emit(OP_EOW);
  } else if (Reader.eat("[")) {
    // Has to come after the two word boundaries, which also begin with `[`.
    Out.emitSet(parseBracket(Reader, Flags));
  } else if (Reader.eat("\\") && Reader.seesDigit() && !Reader.sees("0")) {
    Reader.require(Out.emitBackReference(Reader.next() - '0'), VORN_REG_ESUBREG);
  } else {
    // The test above has already eaten a backslash, so `\.` emits the dot and `\0` the digit. A
    // backslash that ends the pattern leaves nothing to read.
    Reader.require(!Reader.atEnd(), VORN_REG_EESCAPE);
    Out.emitCharacter(Reader.next());
  }
}

void Parser::parseBounds(size_t Start, StringRef Closer) {
  const unsigned Min = parseBound();
  unsigned Max = Min;
  if (Reader.eat(","))
    Max = Reader.seesDigit() ? parseBound() : ProgramBuilder::Unlimited;
  // `{3}` keeps Max equal to Min, and `{3,}` passes because Unlimited is the largest unsigned
  // value.
  Reader.require(Min <= Max, VORN_REG_BADBR);
  // `a{1x}` gives VORN_REG_BADBR, since a closer still follows, but `a{1` gives VORN_REG_EBRACE.
  if (Reader.eat(Closer))
    Out.repeat(Start, Min, Max);
  else
    Reader.fail(Reader.rest().contains(Closer) ? VORN_REG_BADBR : VORN_REG_EBRACE);
}

unsigned Parser::parseBound() {
  Reader.require(Reader.seesDigit(), VORN_REG_BADBR);
  unsigned Bound = 0;
  while (Reader.seesDigit()) {
    Bound = Bound * 10 + (Reader.next() - '0');
    // Checked at each digit, so Bound cannot get past 2559 and overflow; the failure also ends the
    // loop.
    Reader.require(Bound <= MaxBound, VORN_REG_BADBR);
  }
  return Bound;
}

/// Whether every path goes through the operation straight on to the next, without reading.
bool isTransparent(OpCode Code) {
  // The body of a loop runs at least once, so OP_PLUS_BEGIN is passed straight through.
  // OP_PLUS_END is not, as a path may go back from there: `ab+c` has the prefix `ab`.
  return Code == OP_LPAREN || Code == OP_RPAREN || Code == OP_PLUS_BEGIN;
}

/// The characters that every match starts with.
std::string findPrefix(const vorn_regprog& Program) {
  std::string Prefix;
  for (const Operation Op : ArrayRef(Program.Ops).slice(1)) {
    if (Op.Code == OP_CHAR)
      Prefix += static_cast<char>(Op.Operand);
    else if (!isTransparent(Op.Code) && !Op.isAssertion())
      break;
  }
  return Prefix;
}

std::string findRequiredString(const vorn_regprog& Program) {
  std::string Longest;
  std::string Run;
  // The closing OP_END is visited too, because it is what compares the last run with the longest.
  for (size_t I = 1; I != Program.Ops.size(); ++I) {
    const Operation Op = Program.Ops[I];
    if (Op.Code == OP_CHAR) {
      Run += static_cast<char>(Op.Operand);
    } else if (!isTransparent(Op.Code)) {
      if (Run.size() > Longest.size())
        Longest = Run;
      Run.clear();
      // What may be left out or has alternatives is skipped whole: `ab(c|d)efg` yields `efg`.
      if (Op.Code == OP_QUEST_BEGIN || Op.Code == OP_CHOICE_BEGIN)
        I = Program.endOfConstruct(I);
    }
  }
  return Longest;
}

void prepareForMatching(vorn_regprog& Program) {
  // Must come before needsLineStart, which marks states in Entered.
  Program.States.Entered.resize(Program.Ops.size());
  Program.Required = findRequiredString(Program);
  // Under VORN_REG_NEWLINE a `^` also holds after a newline, so it does not tie a match to the
  // start of the text.
  Program.IsAnchored = !(Program.Flags & VORN_REG_NEWLINE) && Scanner::needsLineStart(Program);
  if (Program.IsAnchored)
    Program.Prefix = findPrefix(Program);
}

} // namespace
} // namespace regex

vorn_regex_t::vorn_regex_t() = default;
vorn_regex_t::~vorn_regex_t() = default;

RegexStatus vorn_regcomp(vorn_regex_t* Handle, const char* Pattern, unsigned Flags) {
  // Done first, so that a failure leaves the handle without a program rather than with the
  // previous one. PatternEnd is left as the caller set it.
  vorn_regfree(Handle);
  const bool HasEnd = Flags & VORN_REG_PATTERN_END;
  if (((Flags & VORN_REG_LITERAL) && (Flags & VORN_REG_EXTENDED)) ||
      (HasEnd && Handle->PatternEnd < Pattern))
    return VORN_REG_EARGUMENT;
  const StringRef Text = HasEnd ? StringRef(Pattern, Handle->PatternEnd - Pattern) : Pattern;

  auto Program = std::make_unique<vorn_regprog>();
  Program->Flags = Flags;
  if (const RegexStatus Error = regex::Parser(Text, *Program).run())
    return Error;
  regex::prepareForMatching(*Program);
  Handle->NumGroups = Program->NumGroups;
  Handle->Program = std::move(Program);
  return VORN_REG_OK;
}

void vorn_regfree(vorn_regex_t* Handle) {
  Handle->Program.reset();
  Handle->NumGroups = 0;
}

} // namespace vorn
