// The parser's handling of tokens and errors, and the statements of a file: classes, defs, `let`
// and `foreach`.

#include "RNParser.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"

#include <algorithm>

namespace vorn {
namespace {

/// How deeply brackets, operators, types and statements may nest. A level takes about half a
/// kilobyte of the run's stack, and ten times that under the address sanitizer.
#ifdef __SANITIZE_ADDRESS__
constexpr unsigned MaxNesting = 1000;
constexpr size_t LevelSize = 5 << 10;
#else
constexpr unsigned MaxNesting = 4000;
constexpr size_t LevelSize = 1 << 9;
#endif
static_assert(MaxNesting * LevelSize <= RunStackSize / 8, "The parser would outgrow its stack");

bool startsObject(rntok::TokKind Kind) {
  return Kind == rntok::Class || Kind == rntok::Def || Kind == rntok::Defm ||
         Kind == rntok::Foreach || Kind == rntok::Let || Kind == rntok::MultiClass;
}

/// Whether the class is more than a forward declaration, which has only the field NAME.
bool isDefined(const Record& Class) {
  return Class.hasFieldsBesideName() || !Class.getSuperClasses().empty();
}

/// Whether values of this type are defs or lists of them, however nested.
bool holdsDefs(const RecTy* Type) {
  while (const auto* List = dyn_cast<ListRecTy>(Type))
    Type = List->getElementType();
  return isa<RecordRecTy>(Type);
}

} // namespace

unsigned RNParser::nestingLimit() {
  // A smaller stack takes the same share, and fewer levels.
  return static_cast<unsigned>(std::min<size_t>(MaxNesting, RunStackInUse / 8 / LevelSize));
}

bool RNParser::NestingLevel::isTooDeep() const {
  return Parser.Nesting > Parser.NestingLimit && Parser.error("input is nested too deeply");
}

bool RNParser::isAtObjectBody() const {
  return isAt(rntok::colon) || isAt(rntok::semi) || isAt(rntok::lbrace);
}

bool RNParser::consume(rntok::TokKind Kind) {
  if (!isAt(Kind))
    return false;
  Lex.Lex();
  return true;
}

bool RNParser::expect(rntok::TokKind Kind, const char* Message) {
  return !consume(Kind) && error(Message);
}

bool RNParser::expectClosing(rntok::TokKind Kind, const char* Message, SMLoc Opening) {
  return expect(Kind, Message) &&
         error(Opening, Kind == rntok::greater ? "to match this '<'" : "to match this '{'");
}

const StringInit* RNParser::expectIdentifier(const char* Message) {
  if (!isAt(rntok::Id))
    return errorNull(Message);
  const StringInit* Name = StringInit::get(Lex.getCurStrVal());
  Lex.Lex();
  return Name;
}

bool RNParser::error(SMLoc Loc, const Twine& Message) const {
  PrintError(Loc, Message);
  return true;
}

std::nullptr_t RNParser::errorNull(SMLoc Loc, const Twine& Message) const {
  PrintError(Loc, Message);
  return nullptr;
}

/// File ::= Object*
bool RNParser::ParseFile() {
  Lex.Lex();
  return ParseObjectList() || (!isAt(rntok::Eof) && error("Unexpected input at top level"));
}

bool RNParser::ParseObjectList() {
  while (startsObject(Lex.getCode()))
    if (ParseObject())
      return true;
  return false;
}

/// Object ::= Class | Def | Defm | Foreach | Let | MultiClass
bool RNParser::ParseObject() {
  const NestingLevel Level(*this);
  if (Level.isTooDeep())
    return true;

  switch (Lex.getCode()) {
    case rntok::Class:
      return ParseClass();
    case rntok::Def:
      return ParseDef();
    case rntok::Defm:
      return ParseDefm();
    case rntok::Foreach:
      return ParseForeach();
    case rntok::Let:
      return ParseTopLevelLet();
    case rntok::MultiClass:
      return ParseMultiClass();
    default:
      return error("Expected class, def, defm, multiclass or let definition");
  }
}

bool RNParser::parseObjectOrBlock(const char* UnclosedMessage) {
  const SMLoc Opening = Lex.getLoc();
  if (!consume(rntok::lbrace))
    return ParseObject();
  return ParseObjectList() || expectClosing(rntok::rbrace, UnclosedMessage, Opening);
}

/// Class ::= "class" Id TemplateArgList? ObjectBody
bool RNParser::ParseClass() {
  if (Lex.Lex() != rntok::Id)
    return error("expected class name after 'class' keyword");

  const StringRef Name = Lex.getCurStrVal();
  Record* Class = Keeper.getClass(Name);
  if (!Class)
    Class = Keeper.addClass(std::make_unique<Record>(Name, Lex.getLoc(), Keeper));
  else if (isDefined(*Class))
    return error("Class '" + Name + "' already defined");
  Lex.Lex();

  return ParseTemplateArgList(Class) || ParseObjectBody(*Class);
}

const Init* RNParser::ParseObjectName() {
  if (isAtObjectBody())
    return nullptr;
  if (CurMultiClass)
    return ParseValue(&CurMultiClass->OwnRecord, &StringRecTy::Shared, IDModeName);
  return ParseValue(nullptr, nullptr, IDModeName);
}

const StringInit* RNParser::GetNewAnonymousName() {
  while (true) {
    const std::string Name = "anonymous_" + std::to_string(AnonymousCounter++);
    if (!Keeper.getDef(Name))
      return StringInit::get(Name);
  }
}

/// Def ::= "def" Value? ObjectBody
bool RNParser::ParseDef() {
  const SMLoc Loc = Lex.getLoc();
  Lex.Lex();
  const Init* Name = ParseObjectName();
  auto Def = std::make_unique<Record>(Name ? Name : GetNewAnonymousName(), Loc, Keeper,
                                      /*Anonymous=*/!Name);
  if (!CurMultiClass && Loops.empty())
    return parsePlainDef(std::move(Def), Loc);

  Record& Rec = *Def;
  if (ParseObjectBody(Rec))
    return true;
  if (!CurMultiClass)
    Rec.resolveReferences();
  else if (PrototypeNames.contains(Rec.getNameInit()))
    return error(Loc, "def '" + Rec.getName() + "' already defined in this multiclass!");
  else
    addPrototype(std::move(Def));
  return !Loops.empty() && unrollLoops(Rec, Loc);
}

/// Reads the body of a def that stands in no multiclass and no loop.
bool RNParser::parsePlainDef(std::unique_ptr<Record> Def, SMLoc Loc) {
  // A name like G#1 is constant, but its cast to a string is still to be folded.
  Def->resolveReferences();
  if (!isa<StringInit>(Def->getNameInit()))
    return error(Loc, "Record name is not a string!");
  if (Keeper.getDef(cast<StringInit>(Def->getNameInit())))
    return error(Loc, "def '" + Def->getName() + "' already defined");

  // The def enters the database first, so that its body can refer to it.
  Record& Rec = *Keeper.addDef(std::move(Def));
  if (ParseObjectBody(Rec))
    return true;
  Rec.resolveReferences();
  return false;
}

/// Let ::= "let" LetList "in" (Object | "{" Object* "}")
bool RNParser::ParseTopLevelLet() {
  Lex.Lex();
  LetScopes.push_back(ParseLetList());
  if (LetScopes.back().empty() || expect(rntok::In, "expected 'in' at end of top-level 'let'") ||
      parseObjectOrBlock("expected '}' at end of top level let command"))
    return true;
  LetScopes.pop_back();
  return false;
}

/// LetList ::= LetItem ("," LetItem)*
/// LetItem ::= Id ("<" RangeList ">")? "=" Value
std::vector<RNParser::LetRecord> RNParser::ParseLetList() {
  std::vector<LetRecord> Lets;
  // Most lists are short: one allocation serves them.
  Lets.reserve(4);
  do {
    LetRecord& Let = Lets.emplace_back();
    Let.SourceLoc = Lex.getLoc();
    Let.FieldName = expectIdentifier("expected identifier in let definition");
    if (!Let.FieldName || ParseOptionalRangeList(Let.BitList) ||
        expect(rntok::equal, "expected '=' in let expression"))
      return {};
    std::ranges::reverse(Let.BitList);
    Let.Value = ParseValue(nullptr);
    if (!Let.Value)
      return {};
  } while (consume(rntok::comma));
  return Lets;
}

bool RNParser::applyLetScopes(Record& Rec) {
  for (std::vector<LetRecord>& Scope : LetScopes)
    for (LetRecord& Let : Scope)
      if (applyLet(Rec, Let))
        return true;
  return false;
}

bool RNParser::letsAreConstant() const {
  return std::ranges::all_of(LetScopes, [](const std::vector<LetRecord>& Scope) {
    return std::ranges::all_of(Scope, [](const LetRecord& Let) { return Let.Value->isConstant(); });
  });
}

bool RNParser::applyLet(Record& Rec, LetRecord& Let) {
  // Converting a value depends on nothing but the value and the type, and an assignment that
  // has succeeded once succeeds again.
  const bool WholeField = Let.BitList.empty();
  if (RecordVal* Field = WholeField ? Rec.getValue(Let.FieldName) : nullptr;
      Field && Field->getType() == Let.ConvertedType) {
    Field->setValueUnconverted(Let.Converted);
    return false;
  }
  if (SetValue(Rec, Let.SourceLoc, Let.FieldName, Let.BitList, Let.Value))
    return true;
  if (WholeField) {
    const RecordVal* Field = Rec.getValue(Let.FieldName);
    Let.ConvertedType = Field->getType();
    Let.Converted = Field->getValue();
  }
  return false;
}

/// Foreach ::= "foreach" ForeachDeclaration "in" (Object | "{" Object* "}")
bool RNParser::ParseForeach() {
  Lex.Lex();
  const ListInit* IterValues = nullptr;
  const VarInit* Iterator = ParseForeachDeclaration(IterValues);
  if (!Iterator)
    return error("expected declaration in for");
  if (expect(rntok::In, "Unknown tok"))
    return true;

  Loops.push_back({Iterator, IterValues});
  if (parseObjectOrBlock("expected '}' at end of foreach command"))
    return true;
  Loops.pop_back();
  return false;
}

/// ForeachDeclaration ::= Id "=" (ListLiteral | ForeachRange)
const VarInit* RNParser::ParseForeachDeclaration(const ListInit*& IterValues) {
  const StringInit* Name = expectIdentifier("Expected identifier in foreach declaration");
  if (!Name || expect(rntok::equal, "Expected '=' in foreach declaration"))
    return nullptr;
  IterValues = isAt(rntok::lsquare) ? parseListLiteral(nullptr, nullptr) : parseForeachRange();
  return IterValues ? VarInit::get(Name, IterValues->getElementType()) : nullptr;
}

/// ForeachRange ::= RangePiece | "{" RangeList "}"
const ListInit* RNParser::parseForeachRange() {
  RangeList Numbers;
  if (isAt(rntok::IntVal)) {
    if (ParseRangePiece(Numbers))
      return nullptr;
  } else if (consume(rntok::lbrace)) {
    Numbers = parseRangeList();
    if (expect(rntok::rbrace, "expected '}' at end of bit range list") || Numbers.empty())
      return nullptr;
  } else {
    return errorNull("Unknown token when expecting a range list");
  }

  ValueList Values;
  for (const unsigned Number : Numbers)
    Values.push_back(IntInit::get(Number));
  return ListInit::get(Values, &IntRecTy::Shared);
}

bool RNParser::unrollLoops(const Record& Def, SMLoc Loc) {
  IterSet IterVals;
  return ProcessForeachDefs(Def, Loc, IterVals) &&
         error(Loc, "Could not process loops for def" + Def.getName());
}

bool RNParser::ProcessForeachDefs(const Record& Def, SMLoc Loc, IterSet& IterVals) {
  if (IterVals.size() == Loops.size())
    return addLoopCopy(Def, Loc, IterVals);

  const ForeachLoop& Loop = Loops[IterVals.size()];
  for (const Init* Value : *Loop.IterValues) {
    IterVals.push_back({Loop.Iterator, Value});
    if (ProcessForeachDefs(Def, Loc, IterVals))
      return true;
    IterVals.pop_back();
  }
  return false;
}

bool RNParser::addLoopCopy(const Record& Def, SMLoc Loc, const IterSet& IterVals) {
  auto Copy = std::make_unique<Record>(Def);
  for (const IterRecord& Binding : IterVals)
    if (bindIterator(*Copy, Loc, Binding))
      return true;

  // An iterator value such as A.v is no text yet, but resolving the name on its own makes it one.
  if (!isa<StringInit>(Copy->getNameInit()))
    Copy->setName(Copy->getNameInit()->resolveReferences(*Copy, nullptr, "NAME"));
  if (!isa<StringInit>(Copy->getNameInit()))
    return error(Loc, "Record name is not a string!");
  if (Keeper.getDef(Copy->getName())) {
    if (!Copy->isAnonymous())
      return error(Loc, "def already exists: " + Copy->getName());
    Copy->setName(GetNewAnonymousName());
  }
  Keeper.addDef(std::move(Copy))->resolveReferences();
  return false;
}

/// The iterator is a field of the copy for just as long as it takes to substitute its value.
bool RNParser::bindIterator(Record& Copy, SMLoc Loc, const IterRecord& Binding) {
  const StringInit* Name = Binding.Iterator->getNameInit();
  if (Copy.getValue(Name))
    return error(Loc, "foreach iterator '" + Name->getValue() + "' conflicts with a field");

  const RecTy* Type = cast<TypedInit>(Binding.Value)->getType();
  Copy.addValue(RecordVal(Name, Type, /*FieldPrefix=*/false));
  // A def converts to its classes only, not to the type that it, or a list of defs, has itself.
  if (Binding.Value->isConstant() && holdsDefs(Type))
    Copy.getValue(Name)->setValueUnconverted(Binding.Value);
  else if (SetValue(Copy, Loc, Name, {}, Binding.Value))
    return error(Loc, "when instantiating this def");
  Copy.resolveReferencesTo(Copy.getValue(Name));
  Copy.removeValue(Name);
  return false;
}

} // namespace vorn
