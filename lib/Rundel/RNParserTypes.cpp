// The parser's two small grammars: types, and ranges of numbers.

#include "RNParser.h"

#include <cstdint>
#include <limits>

namespace vorn {
namespace {

// These keep a slip of the finger from exhausting the memory.
constexpr int64_t MaxBitsWidth = 1 << 20;
// This limits one piece of a range list, not the list as a whole.
constexpr uint64_t MaxRangeLength = 1 << 24;
// Range numbers are stored as unsigned, so a larger one would be cut off.
constexpr uint64_t MaxRangeNumber = std::numeric_limits<unsigned>::max();

constexpr const char* NegativeRange = "invalid range, cannot be negative";
constexpr const char* RangeTooLarge = "invalid range, number too large";

} // namespace

/// Type ::= "bit" | "int" | "string" | "code" | "dag" | BitsType | "list" "<" Type ">" | Id
const RecTy* RNParser::ParseType() {
  // Counts one level for as long as this call lasts. `list<list<...>>` recurses here once per
  // level, and the limit stops it before the stack runs out.
  const NestingLevel Level(*this);
  if (Level.isTooDeep())
    return nullptr;

  if (consume(rntok::Bit))
    return &BitRecTy::Shared;
  if (consume(rntok::Int))
    return &IntRecTy::Shared;
  // Both keywords give the same type, so the rest of the parser cannot tell a code field from a
  // string field.
  if (consume(rntok::String) || consume(rntok::Code))
    return &StringRecTy::Shared;
  if (consume(rntok::Dag))
    return &DagRecTy::Shared;
  if (isAt(rntok::Bits))
    return parseBitsType();
  if (isAt(rntok::Id)) {
    const Record* Class = ParseClassID();
    return Class ? RecordRecTy::get(Class) : nullptr;
  }

  // List is tested last, so its message also serves for a token that starts no type at all.
  if (expect(rntok::List, "Unknown token when expecting a type") ||
      expect(rntok::less, "expected '<' after list type"))
    return nullptr;
  const RecTy* Element = ParseType();
  if (!Element || expect(rntok::greater, "expected '>' at end of list<ty> type"))
    return nullptr;
  return Element->getListTy();
}

/// BitsType ::= "bits" "<" Integer ">"
const RecTy* RNParser::parseBitsType() {
  Lex.Lex();
  if (expect(rntok::less, "expected '<' after bits type"))
    return nullptr;
  if (!isAt(rntok::IntVal))
    return errorNull("expected integer in bits<n> type");
  const int64_t Width = Lex.getCurIntVal();
  // Both ends are allowed: `bits<0>` passes, and so does a width of 1048576. The test runs on the
  // signed 64-bit number, before it is passed on as a width.
  if (Width < 0 || Width > MaxBitsWidth)
    return errorNull("bits<n> width out of range");
  Lex.Lex();
  if (expect(rntok::greater, "expected '>' at end of bits<n> type"))
    return nullptr;
  return BitsRecTy::get(Width);
}

// Returns null after an error. An unknown name is still stepped over, and the message is made
// first because the lexer's string belongs to the current token.
Record* RNParser::ParseClassID() {
  if (!isAt(rntok::Id))
    return errorNull("expected name for ClassID");
  Record* Class = Keeper.getClass(Lex.getCurStrVal());
  if (!Class)
    error("Couldn't find class '" + Lex.getCurStrVal() + "'");
  Lex.Lex();
  return Class;
}

/// RangeList ::= RangePiece ("," RangePiece)*
RNParser::RangeList RNParser::parseRangeList() {
  RangeList Numbers;
  do {
    if (ParseRangePiece(Numbers))
      return {};
  } while (consume(rntok::comma));
  return Numbers;
}

/// RangePiece ::= Integer ("-" Integer)?
bool RNParser::ParseRangePiece(RangeList& Numbers) {
  if (!isAt(rntok::IntVal))
    return error("expected integer or bitrange");
  if (Lex.getCurIntVal() < 0)
    return error(NegativeRange);
  // The sign has been checked, so the conversion to unsigned keeps the number.
  const uint64_t First = Lex.getCurIntVal();
  if (First > MaxRangeNumber)
    return error(RangeTooLarge);
  Lex.Lex();

  const bool HasDash = consume(rntok::minus);
  // A single number such as 5 ends here, unless a dash came before the missing second number.
  if (!isAt(rntok::IntVal)) {
    if (HasDash)
      return error("expected integer value as end of range");
    Numbers.push_back(First);
    return false;
  }

  // In 5-7 the lexer takes the dash for the sign of the second number.
  const int64_t Written = Lex.getCurIntVal();
  // A separate dash, as in `5 - 7`, needs a second number that is not negative. Without one the
  // number must carry the sign itself, so 5 followed by 7 is refused. Zero passes either way.
  if (HasDash ? Written < 0 : Written > 0)
    return error(NegativeRange);
  // Negating after the conversion is defined even for the lowest 64-bit number, whose positive
  // counterpart does not fit the signed type. A written -7 becomes 7.
  const uint64_t Last = HasDash ? Written : -static_cast<uint64_t>(Written);
  const bool Rises = First < Last;
  const uint64_t Distance = Rises ? Last - First : First - Last;
  // The distance is one less than the count of numbers, so a piece yields at most MaxRangeLength
  // of them.
  if (Last > MaxRangeNumber || Distance >= MaxRangeLength)
    return error(RangeTooLarge);
  Lex.Lex();

  // Both ends are included and the written direction is kept: 7-4 gives 7, 6, 5, 4, and 4-4 gives
  // a single 4.
  for (uint64_t Step = 0; Step <= Distance; ++Step)
    Numbers.push_back(Rises ? First + Step : First - Step);
  return false;
}

// Without an opening '<' this succeeds and leaves the numbers as they were. With one, at least one
// number has to follow. The opening location is kept for the message about a missing end.
bool RNParser::ParseOptionalRangeList(RangeList& Numbers) {
  const SMLoc Opening = Lex.getLoc();
  if (!consume(rntok::less))
    return false;
  Numbers = parseRangeList();
  return Numbers.empty() ||
         expectClosing(rntok::greater, "expected '>' at end of range list", Opening);
}

// The numbers keep their written order; a caller that wants the lowest bit first has to reverse
// them.
bool RNParser::ParseOptionalBitList(RangeList& Numbers) {
  const SMLoc Opening = Lex.getLoc();
  if (!consume(rntok::lbrace))
    return false;
  Numbers = parseRangeList();
  return Numbers.empty() ||
         expectClosing(rntok::rbrace, "expected '}' at end of bit list", Opening);
}

} // namespace vorn
