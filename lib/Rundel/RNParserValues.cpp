// How the parser reads values: literals, identifiers, anonymous instances, suffixes and pastes.

#include "RNParser.h"

#include <algorithm>
#include <ranges>

namespace vorn {
namespace {

/// The operand of a paste as a string. The cast is left for the next resolution to fold.
const Init* asPasteOperand(const TypedInit* Value) {
  if (isa<StringRecTy>(Value->getType()))
    return Value;
  return UnOpInit::get(UnOpInit::Cast, Value, &StringRecTy::Shared);
}

/// A reference to the template argument of \p Rec that has this qualified name, if there is one.
const Init* findTemplateArg(const Record& Rec, const Init* Name) {
  // A template argument has a field of the same name, because ParseDeclaration adds the field
  // before the argument is registered. That is why the lookup is used without a test.
  return Rec.isTemplateArg(Name) ? VarInit::get(Name, Rec.getValue(Name)->getType()) : nullptr;
}

} // namespace

/// Value ::= SimpleValue Suffix* ("#" Value?)?
const Init* RNParser::ParseValue(Record* CurRec, const RecTy* Expected, IDParseMode Mode) {
  // Suffixes bind tighter than a paste: in a.x#b the field is taken from a alone. After the
  // pastes, suffixes are read once more and then apply to the joined string. An error travels
  // through as null, which parseSuffixes accepts.
  const Init* Value = parseSuffixes(ParseSimpleValue(CurRec, Expected, Mode), Mode);
  if (Value && isAt(rntok::paste))
    Value = parseSuffixes(parsePastes(CurRec, Expected, Value), Mode);
  return Value;
}

/// Suffix ::= "{" RangeList "}" | "[" RangeList "]" | "." Id
const Init* RNParser::parseSuffixes(const Init* Value, IDParseMode Mode) {
  while (Value) {
    // Where a name is read, as in the head of a record, a '{' opens the body and must not be taken
    // for a bit range.
    if (isAt(rntok::lbrace) && Mode == IDModeValue)
      Value = parseBitRangeSuffix(Value);
    else if (isAt(rntok::lsquare))
      Value = parseSliceSuffix(Value);
    else if (isAt(rntok::period))
      Value = parseFieldSuffix(Value);
    else
      break;
  }
  return Value;
}

const Init* RNParser::parseBitRangeSuffix(const Init* Value) {
  const SMLoc Opening = Lex.getLoc();
  Lex.Lex();
  RangeList Bits = parseRangeList();
  if (Bits.empty())
    return nullptr;
  // Written highest first, needed lowest first: x{7-4} selects bits 4, 5, 6, 7, so bit 4 of x
  // becomes bit 0 of the result.
  std::ranges::reverse(Bits);
  const Init* Result = Value->convertInitializerBitRange(Bits);
  if (!Result)
    return errorNull(Opening, "Invalid bit range for value");
  return expect(rntok::rbrace, "expected '}' at end of bit range list") ? nullptr : Result;
}

const Init* RNParser::parseSliceSuffix(const Init* Value) {
  const SMLoc Opening = Lex.getLoc();
  Lex.Lex();
  // Unlike bits, list elements stay in the order written, so [2-0] asks for elements 2, 1, 0.
  const RangeList Elements = parseRangeList();
  if (Elements.empty())
    return nullptr;
  const Init* Result = Value->convertInitListSlice(Elements);
  // The slice is made before the closing bracket is checked, so a bad range is reported ahead of a
  // missing ']'.
  if (!Result)
    return errorNull(Opening, "Invalid range for list slice");
  return expect(rntok::rsquare, "expected ']' at end of list slice") ? nullptr : Result;
}

// The lexer stands on the period at the start. The field has to exist in the value's type, and the
// result is a reference to it, not its content.
const Init* RNParser::parseFieldSuffix(const Init* Value) {
  if (Lex.Lex() != rntok::Id)
    return errorNull("expected field identifier after '.'");
  const StringRef Name = Lex.getCurStrVal();
  if (!Value->getFieldType(Name))
    return errorNull("Cannot access field '" + Name + "' of value '" + Value->getAsString() + "'");
  Lex.Lex();
  return FieldInit::get(Value, Name);
}

/// a#b#c means a#(b#c), but is read in a loop so that a long chain takes no stack.
const Init* RNParser::parsePastes(Record* CurRec, const RecTy* Expected, const Init* First) {
  // The loop only gathers operands, and concatenateStrings joins them all at the end. For a#b#c it
  // holds a and b after two rounds, with c still waiting in Operand.
  ValueList Operands;
  const Init* Operand = First;
  SMLoc PasteLoc;
  while (isAt(rntok::paste)) {
    PasteLoc = Lex.getLoc();
    // Inside the loop the operand always has a paste to its right, so this message speaks of the
    // left side. The last operand leaves the loop unchecked and is tested below.
    if (!isa<TypedInit>(Operand))
      return errorNull("LHS of paste is not typed!");
    Operands.push_back(asPasteOperand(cast<TypedInit>(Operand)));
    Lex.Lex();
    // A paste may be the last thing before an object body. Then no operand is parsed, and the body
    // is left for the caller. Otherwise the operand is read in name mode, so an unknown identifier
    // stands for its own text and a '{' is not consumed.
    Operand = isAtObjectBody()
                  ? StringInit::get("")
                  : parseSuffixes(ParseSimpleValue(CurRec, Expected, IDModeName), IDModeName);
    if (!Operand)
      return nullptr;
  }

  if (!isa<TypedInit>(Operand))
    return errorNull(PasteLoc, "RHS of paste is not typed!");
  Operands.push_back(asPasteOperand(cast<TypedInit>(Operand)));
  return concatenateStrings(Operands);
}

/// SimpleValue ::= "#"* (ScalarLiteral | BitsLiteral | ListLiteral | DagLiteral | Id |
///                       AnonymousInstance | Operation)
const Init* RNParser::ParseSimpleValue(Record* CurRec, const RecTy* Expected, IDParseMode Mode) {
  // Lists, dags, bits and operators all come back here for their inner values, so this one counter
  // bounds the depth of the recursion.
  const NestingLevel Level(*this);
  if (Level.isTooDeep())
    return nullptr;

  // Pastes in front of a value have no left operand and are skipped.
  while (isAt(rntok::paste))
    Lex.Lex();
  switch (Lex.getCode()) {
    case rntok::lbrace:
      return parseBitsLiteral(CurRec);
    case rntok::lsquare:
      return parseListLiteral(CurRec, Expected);
    case rntok::lparen:
      return parseDagLiteral(CurRec);
    case rntok::Id: {
      // Location and name are saved first, as the next step of the lexer replaces them. Looking
      // one token ahead is needed to tell `Foo<1>` from a plain `Foo`.
      const SMLoc Loc = Lex.getLoc();
      const StringInit* Name = StringInit::get(Lex.getCurStrVal());
      if (Lex.Lex() == rntok::less)
        return parseAnonymousInstance(CurRec, Name, Loc);
      return ParseIDValue(CurRec, Name, Loc, Mode);
    }
    default:
      if (rntok::isBangOperator(Lex.getCode()))
        return ParseOperation(CurRec, Expected);
      return parseScalarLiteral();
  }
}

/// ScalarLiteral ::= "?" | Integer | BinaryInteger | String+ | CodeFragment
const Init* RNParser::parseScalarLiteral() {
  const Init* Value = nullptr;
  switch (Lex.getCode()) {
    case rntok::question:
      Value = UnsetInit::get();
      break;
    case rntok::IntVal:
      Value = IntInit::get(Lex.getCurIntVal());
      break;
    case rntok::BinaryIntVal: {
      ValueList Bits;
      // The last digit becomes bit 0, so the digits 110 give the bits 0, 1, 1.
      for (const char Digit : Lex.getCurBinaryIntVal() | std::views::reverse)
        Bits.push_back(BitInit::get(Digit == '1'));
      Value = BitsInit::get(Bits);
      break;
    }
    case rntok::CodeFragment:
      Value = StringInit::get(Lex.getCurStrVal());
      break;
    case rntok::StrVal: {
      // Nearly every string literal stands alone, and becomes a value without a copy.
      const StringInit* First = StringInit::get(Lex.getCurStrVal());
      if (Lex.Lex() != rntok::StrVal)
        return First;
      std::string Text = First->getValue();
      // Neighbouring strings form one value: "ab" "cd" is read as "abcd".
      for (; isAt(rntok::StrVal); Lex.Lex())
        Text += Lex.getCurStrVal();
      return StringInit::get(Text);
    }
    default:
      return errorNull("Unknown token when parsing a value");
  }
  Lex.Lex();
  return Value;
}

// Variables come first in either mode. In name mode an identifier that is not a variable is then
// returned as a string, so it cannot fail and no def is looked up. In value mode it must be the
// name of a def.
const Init* RNParser::ParseIDValue(Record* CurRec, const StringInit* Name, SMLoc Loc,
                                   IDParseMode Mode) {
  if (const Init* Variable = findVariable(CurRec, Name))
    return Variable;
  if (Mode == IDModeName)
    return Name;
  if (const Record* Def = Keeper.getDef(Name))
    return Def->getDefInit();
  return errorNull(Loc, "Variable not defined: '" + Name->getValue() + "'");
}

/// A field hides a template argument, which hides an iterator. The outermost iterator wins.
const Init* RNParser::findVariable(Record* CurRec, const StringInit* Name) const {
  // The plain name finds fields only. Template arguments are stored under qualified names, so they
  // need the separate lookups below.
  if (const RecordVal* Field = CurRec ? CurRec->getValue(Name) : nullptr)
    return VarInit::get(Name, Field->getType());

  const Init* Argument = nullptr;
  // Inside a multiclass only its own arguments are searched, even if the current record has
  // template arguments too.
  if (CurMultiClass) {
    const Record& Owner = CurMultiClass->OwnRecord;
    Argument = findTemplateArg(Owner, QualifyName(Owner, CurMultiClass, Name, "::"));
  } else if (CurRec && !CurRec->getTemplateArgs().empty()) {
    Argument = findTemplateArg(*CurRec, QualifyName(*CurRec, nullptr, Name, ":"));
  }
  if (Argument)
    return Argument;

  // The first match wins, so the loops have to be stored from the outermost inwards.
  for (const ForeachLoop& Loop : Loops)
    if (Loop.Iterator->getNameInit() == Name)
      return Loop.Iterator;
  return nullptr;
}

/// AnonymousInstance ::= Id "<" ValueList ">"
const Init* RNParser::parseAnonymousInstance(Record* CurRec, const StringInit* ClassName,
                                             SMLoc Loc) {
  // The lexer stands on the '<' here, and this step moves past it. Empty brackets get their own
  // message, so an empty list further down can only mean an error.
  if (Lex.Lex() == rntok::greater)
    return errorNull("expected non-empty value list");
  Record* Class = Keeper.getClass(ClassName);
  if (!Class)
    return errorNull(Loc, "Expected a class name, got '" + ClassName->getValue() + "'");
  // Passing the class gives each value the type of its argument and refuses surplus values.
  // Missing ones are noticed later, in AddSubClass.
  ValueList Arguments = ParseValueList(CurRec, Class, nullptr);
  if (Arguments.empty() || expect(rntok::greater, "expected '>' at end of value list"))
    return nullptr;
  return addAnonymousInstance({{Loc, Lex.getLoc()}, Class, std::move(Arguments)});
}

// Makes a record that derives from the class alone, just as a written def would. Outside a
// multiclass the result is that def; inside one it is a cast that finds the def later.
const Init* RNParser::addAnonymousInstance(const SubClassReference& Ref) {
  const StringInit* Name = GetNewAnonymousName();
  auto Instance = std::make_unique<Record>(Name, Ref.Range.Start, Keeper, /*Anonymous=*/true);
  if (AddSubClass(*Instance, Ref))
    return nullptr;
  if (!CurMultiClass) {
    // Resolved before it is handed over, since the keeper owns the record from the next line on.
    Instance->resolveReferences();
    return Keeper.addDef(std::move(Instance))->getDefInit();
  }

  // Every defm makes a def of its own from this prototype, which the value looks up by its name.
  Instance->setEarlyResolution(true);
  addPrototype(std::move(Instance));
  // The def's name begins with the name of the defm, which is not known yet. It is therefore built
  // from a variable, and the cast stays open until that variable is replaced. Its type is already
  // that of the class.
  const Init* DefName = concatenateStrings(VarInit::get(NameField, &StringRecTy::Shared), Name);
  return UnOpInit::get(UnOpInit::Cast, DefName, RecordRecTy::get(Ref.Referenced));
}

/// ValueList ::= Value ("," Value)*
RNParser::ValueList RNParser::ParseValueList(Record* CurRec, const Record* ArgsRec,
                                             const RecTy* ElementType) {
  ValueList Values;
  // Most lists are short, and a class takes as many values as it has arguments.
  Values.reserve(ArgsRec ? ArgsRec->getTemplateArgs().size() : 4);
  do {
    const RecTy* Expected = ElementType;
    if (ArgsRec) {
      const ArrayRef<const Init*> Names = ArgsRec->getTemplateArgs();
      // Tested before the next value is parsed, so the error points at the first surplus value. It
      // also keeps the index below within the names.
      if (Values.size() == Names.size()) {
        error(Names.empty() ? "template argument provided to non-template class"
                            : "too many template arguments");
        return {};
      }
      Expected = ArgsRec->getValue(Names[Values.size()])->getType();
    }
    const Init* Value = ParseValue(CurRec, Expected);
    if (!Value)
      return {};
    Values.push_back(Value);
  } while (consume(rntok::comma));
  return Values;
}

// Leaves Values empty and succeeds if the closing token comes at once. This case must be settled
// here, because ParseValueList cannot tell an empty list from a failed one.
bool RNParser::parseValuesUntil(rntok::TokKind Closing, const char* UnclosedMessage, Record* CurRec,
                                const RecTy* ElementType, ValueList& Values) {
  if (consume(Closing))
    return false;
  Values = ParseValueList(CurRec, nullptr, ElementType);
  return Values.empty() || expect(Closing, UnclosedMessage);
}

/// BitsLiteral ::= "{" ValueList? "}"
const Init* RNParser::parseBitsLiteral(Record* CurRec) {
  const SMLoc Opening = Lex.getLoc();
  Lex.Lex();
  ValueList Values;
  if (parseValuesUntil(rntok::rbrace, "expected '}' at end of bit list value", CurRec, nullptr,
                       Values))
    return nullptr;
  return joinBits(Values, Opening);
}

/// Bits values and variables of a bits type give all their bits, every other value gives one.
const Init* RNParser::joinBits(const ValueList& Values, SMLoc Loc) const {
  // The literal is written highest bit first, so the bits are gathered in that order and turned
  // round once at the end. For {1, v}, with v of type bits<2>, that is 1, v1, v0, and then v0, v1,
  // 1.
  ValueList HighestFirst;
  for (size_t Index = 0; Index != Values.size(); ++Index) {
    const Init* Value = Values[Index];
    const auto* Row = dyn_cast<BitsRecTy>(getTypeOrNull(Value));
    // A value of a bits type that is neither a literal nor a variable is not spread out. It goes
    // on to the next test and has to convert to a single bit.
    if (Row && isa<BitsInit, VarInit>(Value)) {
      // The decrement belongs to the test, so the unsigned counter runs from the top bit to 0
      // without wrapping, and a width of zero adds nothing.
      for (unsigned Bit = Row->getNumBits(); Bit-- != 0;)
        HighestFirst.push_back(Value->getBit(Bit));
    } else if (const Init* Bit = Value->convertInitializerTo(&BitRecTy::Shared)) {
      HighestFirst.push_back(Bit);
    } else {
      return errorNull(Loc, "Element #" + Twine(Index) + " (" + Value->getAsString() +
                                ") is not convertable to a bit");
    }
  }
  std::ranges::reverse(HighestFirst);
  return BitsInit::get(HighestFirst);
}

/// ListLiteral ::= "[" ValueList? "]" ("<" Type ">")?
const ListInit* RNParser::parseListLiteral(Record* CurRec, const RecTy* Expected) {
  Lex.Lex();
  const auto* ExpectedList = dyn_cast<ListRecTy>(Expected);
  // No expectation at all is fine; an expectation of something other than a list is an error
  // before any element is read.
  if (Expected && !ExpectedList)
    return errorNull("Type mismatch for list, expected list type, got " + Expected->getAsString());
  const RecTy* ExpectedElement = ExpectedList ? ExpectedList->getElementType() : nullptr;

  ValueList Values;
  if (parseValuesUntil(rntok::rsquare, "expected ']' at end of list value", CurRec, ExpectedElement,
                       Values))
    return nullptr;

  const RecTy* Given = nullptr;
  // The type after the literal is read last, so the elements were parsed with the context's
  // element type and are held against the written one only afterwards.
  if (consume(rntok::less)) {
    Given = ParseType();
    if (!Given || expect(rntok::greater, "expected '>' at end of list element type"))
      return nullptr;
  }
  const RecTy* ElementType = inferElementType(Values, Given, ExpectedElement);
  return ElementType ? ListInit::get(Values, ElementType) : nullptr;
}

/// The element type of a list literal. \p Given is the one written after it, \p Expected the one
/// its context asks for; either may be null.
const RecTy* RNParser::inferElementType(const ValueList& Values, const RecTy* Given,
                                        const RecTy* Expected) const {
  const RecTy* Type = nullptr;
  // The type is narrowed down pair by pair to one that all elements so far agree on. An unset
  // element has no type and is refused. For an empty list the type stays null.
  for (const Init* Value : Values) {
    const auto* Typed = dyn_cast<TypedInit>(Value);
    if (!Typed)
      return errorNull("Untyped list element");
    Type = Type ? resolveTypes(Type, Typed->getType()) : Typed->getType();
    if (!Type)
      return errorNull("Incompatible types in list elements");
  }

  // A written type replaces the one found, provided the elements convert to it. For an empty list
  // it is taken without a check.
  if (Given) {
    if (Type && !Type->typeIsConvertibleTo(Given))
      return errorNull("Incompatible types in list elements");
    Type = Given;
  }
  // Only an empty list without a written type gets here, and then the context has to supply the
  // type.
  if (!Type)
    return Expected ? Expected : errorNull("No type for list");
  // The context is only checked against. The list keeps its own element type even where that
  // merely converts to the expected one.
  if (Expected && !Type->typeIsConvertibleTo(Expected))
    return errorNull("Element type mismatch for list");
  return Type;
}

/// DagLiteral ::= "(" Value (":" VarName)? DagArgList? ")"
const Init* RNParser::parseDagLiteral(Record* CurRec) {
  Lex.Lex();
  // The operator of a dag has to begin with an identifier or a `!cast`; other values are refused
  // before they are parsed.
  if (!isAt(rntok::Id) && !isAt(rntok::BangCast))
    return errorNull("expected identifier in dag init");
  const Init* Operator = ParseValue(CurRec);
  StringRef Name;
  if (!Operator || parseDagName(Name, "expected variable name in dag operator"))
    return nullptr;

  DagArgList Args;
  // The arguments are optional: `(op)` yields a dag with an operator and two empty lists.
  if (!isAt(rntok::rparen) && ParseDagArgList(CurRec, Args))
    return nullptr;
  if (expect(rntok::rparen, "expected ')' in dag init"))
    return nullptr;
  return DagInit::get(Operator, Name, Args.Values, Args.Names);
}

/// DagArgList ::= DagArg ("," DagArg)*
/// DagArg     ::= VarName | Value (":" VarName)?
bool RNParser::ParseDagArgList(Record* CurRec, DagArgList& Args) {
  do {
    // An argument that is only a name, such as `$x`, keeps this unset value.
    const Init* Value = UnsetInit::get();
    StringRef Name;
    if (isAt(rntok::VarName)) {
      Name = Lex.getCurStrVal();
      Lex.Lex();
    } else {
      Value = ParseValue(CurRec);
      if (!Value || parseDagName(Name, "expected variable name in dag literal"))
        return true;
    }
    // Both lists grow together, even for an argument without a name, so the same index always
    // refers to the same argument.
    Args.Values.push_back(Value);
    Args.Names.push_back(StringInit::get(Name));
  } while (consume(rntok::comma));
  return false;
}

// Without a colon this succeeds and leaves the name as the caller set it. After a colon a name is
// required; the message is passed in because operator and arguments share this method.
bool RNParser::parseDagName(StringRef& Name, const char* Message) {
  if (!consume(rntok::colon))
    return false;
  if (!isAt(rntok::VarName))
    return error(Message);
  Name = Lex.getCurStrVal();
  Lex.Lex();
  return false;
}

} // namespace vorn
