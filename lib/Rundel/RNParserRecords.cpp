// How the parser builds a record: fields, assignments, derivation from classes, and bodies.

#include "RNParser.h"

#include <algorithm>

namespace vorn {
namespace {

// The names are compared by address, so both sides must hold the same name object and not just
// equal text.
bool isReferenceTo(const Init* Value, const Init* Name) {
  const auto* Var = dyn_cast<VarInit>(Value);
  return Var && Var->getNameInit() == Name;
}

/// The value as a message about a failed assignment shows it, between its quotes.
std::string describeInitializer(const Init* Value) {
  std::string Text = Value->getAsString();
  if (const auto* Bits = dyn_cast<BitsInit>(Value))
    Text += "' of type bit initializer with length " + std::to_string(Bits->getNumBits());
  return Text;
}

} // namespace

// Returns true after an error, like the other bool methods here. A field that exists already keeps
// its place and its type and only receives the new value, so a field inherited from a second base
// overrides the value from the first.
bool RNParser::AddValue(Record& Rec, SMLoc Loc, const RecordVal& Field) {
  RecordVal* Existing = Rec.getValue(Field.getNameInit());
  if (!Existing) {
    Rec.addValue(Field);
    return false;
  }
  // The new definition's type is not compared directly: setValue decides whether the value fits
  // the existing type. A definition without a value passes null.
  if (Existing->setValue(Field.hasValue() ? Field.getValue() : nullptr))
    return error(Loc, "New definition of '" + Field.getName() + "' of type '" +
                          Field.getType()->getAsString() +
                          "' is incompatible with previous definition of type '" +
                          Existing->getType()->getAsString() + "'");
  return false;
}

// Gives the record all fields of a class, including the fields for its template arguments, which
// AddSubClass binds afterwards.
bool RNParser::addFieldsOf(const Record& Source, Record& Rec, SMLoc Loc) {
  // With nothing to merge, the record takes the fields together with their index.
  if (!Rec.hasFieldsBesideName()) {
    Rec.copyValuesFrom(Source);
    return false;
  }
  // The walk stops at the first field that does not fit. Fields merged before it stay in the
  // record, so the caller has to give up on the record after an error.
  return std::ranges::any_of(Source.getValues(),
                             [&](const RecordVal& Field) { return AddValue(Rec, Loc, Field); });
}

// Assigns a whole field, or only the listed bits of it. The field must exist already; AddValue is
// the one that creates fields.
bool RNParser::SetValue(Record& Rec, SMLoc Loc, const Init* Name, ArrayRef<unsigned> BitList,
                        const Init* Value, bool AllowSelfAssignment) {
  RecordVal* Field = Rec.getValue(Name);
  if (!Field)
    return error(Loc, "Value '" + Name->getAsUnquotedString() + "' unknown!");

  // An empty list stands for the whole field. With a list, the new bits are first merged with the
  // current ones into a full value, so the assignment below is the same for both cases. The ban on
  // self-assignment applies only to whole fields.
  if (!BitList.empty()) {
    Value = replaceBits(*Field, Loc, BitList, Value);
    if (!Value)
      return true;
  } else if (!AllowSelfAssignment && isReferenceTo(Value, Name)) {
    return error(Loc, "Value '" + Field->getName() + "' cannot be assigned to itself");
  }

  if (Field->setValue(Value))
    return error(Loc, "Value '" + Field->getName() + "' of type '" +
                          Field->getType()->getAsString() + "' is incompatible with initializer '" +
                          describeInitializer(Value) + "'");
  return false;
}

// Returns the field's current value with the listed bits exchanged, or null after an error. The
// field itself is not touched; SetValue stores the result. Bit 0 of the new value goes to the
// first position in the list.
const Init* RNParser::replaceBits(const RecordVal& Field, SMLoc Loc, ArrayRef<unsigned> BitList,
                                  const Init* Value) {
  const std::string& Name = Field.getName();
  const auto* Current = dyn_cast<BitsInit>(Field.getValue());
  if (!Current)
    return errorNull(Loc, "Value '" + Name + "' is not a bits type");
  // The value has to fit exactly as many bits as are listed, whatever the width of the field.
  const Init* Replacement = Value->convertInitializerTo(BitsRecTy::get(BitList.size()));
  if (!Replacement)
    return errorNull(Loc, "Initializer is not compatible with bit range");

  // All entries start as null, which marks a bit as not assigned yet. That is how the loop notices
  // a position listed twice, and how the second loop knows what to fill in. For four bits and the
  // list 1, 2, the new bits 0 and 1 go to positions 1 and 2, while 0 and 3 keep their current
  // bits.
  ValueList Bits(Current->getNumBits());
  for (unsigned Index = 0; Index != BitList.size(); ++Index) {
    const unsigned Position = BitList[Index];
    if (Position >= Bits.size())
      return errorNull(Loc,
                       "Bit #" + Twine(Position) + " is out of range for value '" + Name + "'");
    if (Bits[Position])
      return errorNull(
          Loc, "Cannot set bit #" + Twine(Position) + " of value '" + Name + "' more than once");
    Bits[Position] = Replacement->getBit(Index);
  }
  // Positions that the list left out fall back to the current value.
  for (unsigned Position = 0; Position != Bits.size(); ++Position)
    if (!Bits[Position])
      Bits[Position] = Current->getBit(Position);
  return BitsInit::get(Bits);
}

// Sets the field and then replaces the references to it in the record. The order matters, as the
// references are resolved to the value just stored.
bool RNParser::substitute(Record& Rec, SMLoc Loc, const Init* Name, const Init* Value) {
  if (SetValue(Rec, Loc, Name, {}, Value))
    return true;
  Rec.resolveReferencesTo(Rec.getValue(Name));
  return false;
}

// Binds one template argument. The field may go only after the substitution, since until then
// other fields can still refer to it.
bool RNParser::bindArgument(Record& Rec, SMLoc Loc, const Init* Name, const Init* Value) {
  if (substitute(Rec, Loc, Name, Value))
    return true;
  Rec.removeValue(Name);
  return false;
}

bool RNParser::lacksDefault(const Record& Rec, const Init* Argument) {
  // An anonymous instance inside a template argument list lacks the later arguments, and does not
  // need them.
  const RecordVal* Field = Rec.getValue(Argument);
  // An argument without a field counts as having no lack. One with a field needs a value that is
  // complete by now.
  return Field && !Field->getValue()->isComplete();
}

// Looks at the arguments past those given, so NumGiven must not exceed their number. The number in
// the message counts from zero: with one value given, the next argument is reported as #1.
bool RNParser::checkDefaults(const Record& Rec, SMLoc Loc, const Record& Base, size_t NumGiven) {
  const ArrayRef<const Init*> Names = Base.getTemplateArgs();
  for (size_t Index = NumGiven; Index != Names.size(); ++Index)
    if (lacksDefault(Rec, Names[Index]))
      return error(Loc, "Value not specified for template argument #" + Twine(Index) + " (" +
                            Names[Index]->getAsUnquotedString() + ") of subclass '" +
                            Base.getName() + "'!");
  return false;
}

// The steps build on each other: copy the class's fields, bind the given arguments in them, check
// the remaining ones, and record the ancestry last. After an error the record is left partly
// changed.
bool RNParser::AddSubClass(Record& Rec, const SubClassReference& Ref) {
  const Record& Class = *Ref.Referenced;
  const SMLoc Loc = Ref.Range.Start;
  // Catches the record itself as its base as well as a base that already descends from it.
  if (&Class == &Rec || Class.isSubClassOf(&Rec))
    return error(Loc, "Class '" + Rec.getName() + "' cannot derive from itself");
  if (addFieldsOf(Class, Rec, Loc))
    return true;

  // An argument that is left to its default stays a field, and is resolved with the record.
  const ArrayRef<const Init*> Names = Class.getTemplateArgs().slice(0, Ref.Arguments.size());
  // bindConstants is tried for all arguments at once. If it declines, they are bound one by one in
  // their written order, each being resolved throughout the record before the next.
  if (!Rec.bindConstants(Names, Ref.Arguments, /*RemoveBound=*/true))
    for (size_t Index = 0; Index != Ref.Arguments.size(); ++Index)
      if (bindArgument(Rec, Loc, Names[Index], Ref.Arguments[Index]))
        return true;
  // The defaults are checked only after the binding, because a default may refer to an argument
  // given earlier and become complete through it.
  return checkDefaults(Rec, Loc, Class, Ref.Arguments.size()) || addSuperClasses(Rec, Ref);
}

bool RNParser::addSuperClasses(Record& Rec, const SubClassReference& Ref) {
  // The ancestors of one class are distinct, so only a second base can repeat any.
  if (Rec.getSuperClasses().empty()) {
    // The ancestors go in first and the class itself last, the same order as on the path below.
    Rec.addSuperClasses(Ref.Referenced->getSuperClasses(), {Ref.Referenced, Ref.Range});
    return false;
  }
  const auto Add = [&](Record* Class, SMRange Range) {
    // With `: A, B`, where B itself derives from A, adding B finds A among its ancestors and
    // fails. The error points at the reference being added, not at the ancestor's own range.
    if (Rec.isSubClassOf(Class))
      return error(Ref.Range.Start, "Already subclass of '" + Class->getName() + "'!\n");
    Rec.addSuperClass(Class, Range);
    return false;
  };

  for (const auto& [Ancestor, Range] : Ref.Referenced->getSuperClasses())
    if (Add(Ancestor, Range))
      return true;
  return Add(Ref.Referenced, Ref.Range);
}

/// SubClassReference ::= Id ("<" ValueList ">")?
RNParser::SubClassReference RNParser::ParseSubClassReference(Record* CurRec) {
  const SMLoc Start = Lex.getLoc();
  Record* Class = ParseClassID();
  ValueList Arguments;
  // The empty result has a null class, which is what ParseObjectBody tests for.
  if (!Class || parseTemplateValues(CurRec, *Class, Arguments))
    return {};
  // The end of the range is where the lexer stands once the whole reference has been read.
  return {{Start, Lex.getLoc()}, Class, std::move(Arguments)};
}

// No '<' means no values and is no error. The template supplies the expected type for each value
// and limits how many there can be.
bool RNParser::parseTemplateValues(Record* CurRec, const Record& Template, ValueList& Values) {
  if (!consume(rntok::less))
    return false;
  // Refused here with a message of its own, which leaves an empty list from ParseValueList to mean
  // an error and nothing else.
  if (isAt(rntok::greater))
    return error("subclass reference requires a non-empty list of template values");
  Values = ParseValueList(CurRec, &Template, nullptr);
  return Values.empty() || expect(rntok::greater, "expected '>' in template value list");
}

/// Declaration ::= "field"? Type Id ("=" Value)?
const Init* RNParser::ParseDeclaration(Record* CurRec, bool IsTemplateArg) {
  // A null record means that the declaration belongs to the current multiclass, which must then be
  // set.
  Record& Target = CurRec ? *CurRec : CurMultiClass->OwnRecord;
  const bool HasFieldPrefix = consume(rntok::Field);
  const RecTy* Type = ParseType();
  if (!Type)
    return nullptr;
  const SMLoc NameLoc = Lex.getLoc();
  const StringInit* Identifier = expectIdentifier("Expected identifier in declaration");
  if (!Identifier)
    return nullptr;

  // An ordinary field keeps its plain name. A template argument is qualified by its owner, and by
  // both in turn when a record is parsed inside a multiclass.
  const Init* Name = Identifier;
  if (IsTemplateArg) {
    if (CurRec)
      Name = QualifyName(*CurRec, CurMultiClass, Name, ":");
    if (CurMultiClass)
      Name = QualifyName(CurMultiClass->OwnRecord, CurMultiClass, Name, "::");
    // Tested before AddValue, which would merge a repeated argument into the first one without
    // complaint.
    if (Target.isTemplateArg(Name))
      return errorNull(NameLoc,
                       "Template argument '" + Identifier->getValue() + "' already defined");
  }
  // The field exists before its initializer is parsed, so the initializer can already refer to it.
  if (AddValue(Target, NameLoc, RecordVal(Name, Type, HasFieldPrefix)))
    return nullptr;

  // An error in the initializer is counted but does not stop the parse. `int x = x` is no error.
  if (consume(rntok::equal)) {
    const SMLoc ValueLoc = Lex.getLoc();
    const Init* Value = ParseValue(CurRec, Type);
    if (Value && !isReferenceTo(Value, Name))
      SetValue(Target, ValueLoc, Name, {}, Value);
  }
  // This is the qualified name for a template argument, and ParseTemplateArgList registers the
  // argument under it.
  return Name;
}

/// TemplateArgList ::= "<" Declaration ("," Declaration)* ">"
bool RNParser::ParseTemplateArgList(Record* CurRec) {
  if (!consume(rntok::less))
    return false;
  Record& Target = CurRec ? *CurRec : CurMultiClass->OwnRecord;
  do {
    const Init* Name = ParseDeclaration(CurRec, /*IsTemplateArg=*/true);
    if (!Name)
      return true;
    // An argument is registered once its default has been parsed, so a default can use the
    // arguments before it but does not find itself as one.
    Target.addTemplateArg(Name);
  } while (consume(rntok::comma));
  return expect(rntok::greater, "expected '>' at end of template argument list");
}

/// ObjectBody ::= (":" SubClassReference ("," SubClassReference)*)? Body
bool RNParser::ParseObjectBody(Record& Rec) {
  if (consume(rntok::colon)) {
    do {
      // Each base is added before the next is parsed, so the template values of a later base can
      // use fields that came from an earlier one.
      const SubClassReference Ref = ParseSubClassReference(&Rec);
      if (!Ref.Referenced || AddSubClass(Rec, Ref))
        return true;
    } while (consume(rntok::comma));
  }
  // The let scopes follow the bases, so that they act on inherited fields, and the body comes last
  // and has the final word.
  return applyLetScopes(Rec) || ParseBody(Rec);
}

/// Body ::= ";" | "{" BodyItem* "}"
bool RNParser::ParseBody(Record& Rec) {
  if (consume(rntok::semi))
    return false;
  if (expect(rntok::lbrace, "Expected ';' or '{' to start body"))
    return true;
  // At the end of the input no item can be parsed, so a missing '}' ends the loop through the
  // error path.
  while (!consume(rntok::rbrace))
    if (ParseBodyItem(Rec))
      return true;
  return false;
}

/// BodyItem ::= Declaration ";" | "let" Id ("{" RangeList "}")? "=" Value ";"
bool RNParser::ParseBodyItem(Record& Rec) {
  // Anything that does not start with `let` is read as a declaration. Its null name signals the
  // error, hence the negation.
  if (!consume(rntok::Let))
    return !ParseDeclaration(&Rec, /*IsTemplateArg=*/false) ||
           expect(rntok::semi, "expected ';' after declaration");

  const SMLoc NameLoc = Lex.getLoc();
  const StringInit* Name = expectIdentifier("expected field identifier after let");
  RangeList BitList;
  if (!Name || ParseOptionalBitList(BitList) ||
      expect(rntok::equal, "expected '=' in let expression"))
    return true;
  // Bits are written highest first, but replaceBits pairs the first position with bit 0 of the
  // value. `let x{7-4} = v` gives 7, 6, 5, 4 and after the reversal 4, 5, 6, 7, so bit 0 of v
  // lands in bit 4 of x.
  std::ranges::reverse(BitList);

  const RecordVal* Field = Rec.getValue(Name);
  if (!Field)
    return error("Value '" + Name->getValue() + "' unknown!");
  // The expected type is that of the whole field, even if only some of its bits are assigned.
  const Init* Value = ParseValue(&Rec, Field->getType());
  return !Value || expect(rntok::semi, "expected ';' after let expression") ||
         SetValue(Rec, NameLoc, Name, BitList, Value);
}

} // namespace vorn
