// How the parser reads the bang operators, checks their operands and types their results.

#include "RNParser.h"

#include <algorithm>
#include <iterator>
#include <ranges>

namespace vorn {
namespace {

/// The type of a branch of `!if`, or null. An unset branch takes the type of the other one.
const RecTy* branchType(const Init* Branch, const Init* Other) {
  // With `!if(c, ?, 5)` the unset branch looks at the 5, so both branches end up with the same
  // type. If both are unset, the source is still an unset value, and the caller has to cope with a
  // null type.
  const Init* Source = isa<UnsetInit>(Branch) ? Other : Branch;
  return isa<BitInit>(Source) ? &BitRecTy::Shared : getTypeOrNull(Source);
}

/// The folded `!listconcat` of one or more values, grouped from the right.
const Init* concatenateLists(ArrayRef<const Init*> Pieces, const RecTy* Type) {
  // Joining the literals at the end in one go keeps their many suffixes out of the pool.
  size_t TailStart = Pieces.size() - 1;
  // The caller must pass at least one piece, since the start index is the size minus one. For x,
  // [1], [2], [3] the index goes from 3 to 1 and stops there because x is no literal: the tail is
  // [1], [2], [3].
  while (TailStart != 0 && isa<ListInit>(Pieces[TailStart]) && isa<ListInit>(Pieces[TailStart - 1]))
    --TailStart;

  const Init* Result = Pieces[TailStart];
  // When the last piece is not a literal the tail is just that piece and is used as it stands.
  // Otherwise the joined list takes its element type from the first literal of the tail; the types
  // of the others are not compared here.
  if (const auto* First = dyn_cast<ListInit>(Result)) {
    std::vector<const Init*> Elements;
    for (const Init* Piece : Pieces.slice(TailStart))
      std::ranges::copy(cast<ListInit>(Piece)->getValues(), std::back_inserter(Elements));
    Result = ListInit::get(Elements, First->getElementType());
  }
  // Going backwards puts each piece in front of what is already joined: a, b, c becomes a + (b +
  // c). For x, [1], [2], [3] a single node remains, x + [1, 2, 3]. These nodes are returned
  // without a call to Fold.
  for (const Init* Piece : Pieces.slice(0, TailStart) | std::views::reverse)
    Result = BinOpInit::get(BinOpInit::ListConcat, Piece, Result, Type);
  return Result;
}

} // namespace

// The lexer still stands on the operator here, and each of the three helpers steps over it after
// noting its location. Only the ternary operators get the expected type, which they hand on to
// their last two operands; the others take their result type from the table below or from an
// operand.
const Init* RNParser::ParseOperation(Record* CurRec, const RecTy* Expected) {
  switch (Lex.getCode()) {
    case rntok::BangCast:
      return parseUnaryOperation(CurRec, UnOpInit::Cast);
    case rntok::BangHead:
      return parseUnaryOperation(CurRec, UnOpInit::Head);
    case rntok::BangTail:
      return parseUnaryOperation(CurRec, UnOpInit::Tail);
    case rntok::BangEmpty:
      return parseUnaryOperation(CurRec, UnOpInit::Empty);

    case rntok::BangAdd:
      return parseBinaryOperation(CurRec, BinOpInit::Add, &IntRecTy::Shared);
    case rntok::BangAnd:
      return parseBinaryOperation(CurRec, BinOpInit::And, &IntRecTy::Shared);
    case rntok::BangShl:
      return parseBinaryOperation(CurRec, BinOpInit::Shl, &IntRecTy::Shared);
    case rntok::BangSra:
      return parseBinaryOperation(CurRec, BinOpInit::Sra, &IntRecTy::Shared);
    case rntok::BangSrl:
      return parseBinaryOperation(CurRec, BinOpInit::Srl, &IntRecTy::Shared);
    // The null type is a placeholder: parseBinaryOperation replaces it with the type of the first
    // operand once that has been read.
    case rntok::BangListConcat:
      return parseBinaryOperation(CurRec, BinOpInit::ListConcat, nullptr);
    case rntok::BangStrConcat:
      return parseBinaryOperation(CurRec, BinOpInit::StrConcat, &StringRecTy::Shared);
    case rntok::BangCon:
      return parseBinaryOperation(CurRec, BinOpInit::Con, &DagRecTy::Shared);
    case rntok::BangEq:
      return parseBinaryOperation(CurRec, BinOpInit::Eq, &BitRecTy::Shared);

    case rntok::BangSubst:
      return parseTernaryOperation(CurRec, TernOpInit::Subst, Expected);
    case rntok::BangForeach:
      return parseTernaryOperation(CurRec, TernOpInit::Foreach, Expected);
    // ParseSimpleValue calls this only for tokens that isBangOperator accepts. A new operator
    // token needs a case of its own above, or it would be parsed as `!if`.
    default:
      assert(isAt(rntok::BangIf) && "Not at a bang operator");
      return parseTernaryOperation(CurRec, TernOpInit::If, Expected);
  }
}

/// UnaryOperation ::= ("!cast" "<" Type ">" | "!head" | "!tail" | "!empty") "(" Value ")"
const Init* RNParser::parseUnaryOperation(Record* CurRec, UnOpInit::UnaryOp Opcode) {
  // Taken before the lexer moves on, so that the fold context refers to the operator and not to
  // what follows it.
  const SMLoc Loc = Lex.getLoc();
  Lex.Lex();
  const RecTy* Type = nullptr;
  // Only `!cast` has its result type written out. For the others the type stays null until the
  // operand is known.
  if (Opcode == UnOpInit::Cast) {
    Type = ParseOperatorType();
    if (!Type)
      return errorNull("did not get type for unary operator");
  }

  if (expect(rntok::lparen, "expected '(' after unary operator"))
    return nullptr;
  const Init* Operand = ParseValue(CurRec);
  if (!Operand)
    return nullptr;
  // The type must be inferred after the operand is read, because it depends on it. A null result
  // has already been reported, and the test below then stops before it complains about the
  // parenthesis too.
  if (!Type)
    Type = inferUnaryType(Opcode, Operand);
  if (!Type || expect(rntok::rparen, "expected ')' in unary operator"))
    return nullptr;
  return UnOpInit::get(Opcode, Operand, Type)->Fold(foldContext(CurRec, Loc));
}

// A missing '<', a type that does not parse and a missing '>' all end in the same message and a
// null result.
const RecTy* RNParser::ParseOperatorType() {
  const RecTy* Type = consume(rntok::less) ? ParseType() : nullptr;
  return Type && consume(rntok::greater) ? Type : errorNull("expected type name for operator");
}

// The result type of `!head`, `!tail` or `!empty`, or null after an error. `!cast` must not come
// here, as it brings its own type.
const RecTy* RNParser::inferUnaryType(UnOpInit::UnaryOp Opcode, const Init* Operand) const {
  const RecTy* OperandType = getTypeOrNull(Operand);
  const auto* ListType = dyn_cast<ListRecTy>(OperandType);
  // Strings pass this first test only for the sake of `!empty`; the other two operators turn them
  // away further down. The comparison is by address, against the one shared string type.
  if (!ListType && OperandType != &StringRecTy::Shared)
    return errorNull("expected list or string type argument in unary operator");
  if (Opcode == UnOpInit::Empty)
    return &IntRecTy::Shared;
  if (!ListType)
    return errorNull("expected list type argument in unary operator");

  const RecTy* ElementType = ListType->getElementType();
  // For a literal the first element decides, not the element type stored with the list. An empty
  // literal is refused, since it has neither a first element nor a rest.
  if (const auto* Literal = dyn_cast<ListInit>(Operand)) {
    if (Literal->empty())
      return errorNull("empty list argument in unary operator");
    ElementType = getTypeOrNull(Literal->getElement(0));
    if (!ElementType)
      return errorNull("untyped list element in unary operator");
  }
  // For a list of int, `!head` gives int and `!tail` gives list<int> again.
  return Opcode == UnOpInit::Head ? ElementType : ElementType->getListTy();
}

/// BinaryOperation ::= BinaryOperator "(" ValueList ")"
const Init* RNParser::parseBinaryOperation(Record* CurRec, BinOpInit::BinaryOp Opcode,
                                           const RecTy* Type) {
  const SMLoc Loc = Lex.getLoc();
  Lex.Lex();
  if (expect(rntok::lparen, "expected '(' after binary operator"))
    return nullptr;
  // The operands are read without an expected type. An empty result means that an error was met,
  // as a successful list has at least one value.
  const ValueList Operands = ParseValueList(CurRec, nullptr, nullptr);
  if (Operands.empty() || expect(rntok::rparen, "expected ')' in operator"))
    return nullptr;

  // This has to come before the count of operands is used, because the type of the first operand
  // becomes the type of the whole concatenation. A first operand that is neither a literal nor a
  // variable, such as a nested operator left unfolded, is dumped and refused.
  if (Opcode == BinOpInit::ListConcat) {
    const Init* First = Operands.front();
    if (!isa<ListInit>(First) && !isa<VarInit>(First)) {
      First->dump();
      return errorNull(Loc, "expected a list");
    }
    Type = getTypeOrNull(First);
  }

  // `!strconcat(a, b, c)` is accepted, `!add(a, b, c)` is not. A single operand is too few for
  // either.
  const bool TakesMore = Opcode == BinOpInit::StrConcat || Opcode == BinOpInit::ListConcat;
  if (Operands.size() < 2 || (Operands.size() > 2 && !TakesMore))
    return errorNull(Loc, "expected two operands to operator");
  // The two concatenations build their own chains from all operands and return here. Only the
  // operators with exactly two operands reach the general fold below.
  if (Opcode == BinOpInit::StrConcat)
    return concatenateStrings(Operands);
  if (Opcode == BinOpInit::ListConcat)
    return concatenateLists(Operands, Type);
  return BinOpInit::get(Opcode, Operands[0], Operands[1], Type)->Fold(foldContext(CurRec, Loc));
}

/// TernaryOperation ::= ("!subst" | "!foreach" | "!if") "(" Value "," Value "," Value ")"
const Init* RNParser::parseTernaryOperation(Record* CurRec, TernOpInit::TernaryOp Opcode,
                                            const RecTy* Expected) {
  const SMLoc Loc = Lex.getLoc();
  Lex.Lex();
  if (expect(rntok::lparen, "expected '(' after ternary operator"))
    return nullptr;
  const Init* First = ParseValue(CurRec);
  if (!First || expect(rntok::comma, "expected ',' in ternary operator"))
    return nullptr;
  // The context's type guides the second and third operand alike, whichever operator this is. The
  // first operand is read without any expectation.
  const Init* Second = ParseValue(CurRec, Expected);
  if (!Second || expect(rntok::comma, "expected ',' in ternary operator"))
    return nullptr;
  const Init* Third = ParseValue(CurRec, Expected);
  if (!Third || expect(rntok::rparen, "expected ')' in binary operator"))
    return nullptr;

  // Inferred only after the closing parenthesis, when both operands that can decide the type are
  // known. The helper has reported the error if it returns null.
  const RecTy* Type = inferTernaryType(Opcode, Second, Third);
  if (!Type)
    return nullptr;
  return TernOpInit::get(Opcode, First, Second, Third, Type)->Fold(foldContext(CurRec, Loc));
}

// `!foreach` takes the type of its second operand and `!subst` that of its third; neither looks at
// the remaining one. `!if` has to reconcile two types.
const RecTy* RNParser::inferTernaryType(TernOpInit::TernaryOp Opcode, const Init* Second,
                                        const Init* Third) const {
  if (Opcode == TernOpInit::Foreach) {
    const RecTy* Type = getTypeOrNull(Second);
    return Type ? Type : errorNull("could not get type for !foreach");
  }
  if (Opcode == TernOpInit::Subst) {
    const RecTy* Type = getTypeOrNull(Third);
    return Type ? Type : errorNull("could not get type for !subst");
  }

  const RecTy* Then = branchType(Second, Third);
  const RecTy* Else = branchType(Third, Second);
  if (!Then || !Else)
    return errorNull("could not get type for !if");
  // The result is the type that the other branch can be converted to. If each converts to the
  // other, the type of the third operand wins, because this test comes first.
  if (Then->typeIsConvertibleTo(Else))
    return Else;
  if (Else->typeIsConvertibleTo(Then))
    return Then;
  return errorNull("inconsistent types for !if");
}

} // namespace vorn
