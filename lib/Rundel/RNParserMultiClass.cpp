// Multiclasses and `defm`.
//
// The defs of a multiclass are kept as prototypes, each with a copy of the multiclass's template
// arguments among its fields. `defm` derives a new record from each prototype as if from a class,
// and then substitutes the prefix for NAME and the template values for those fields.

#include "RNParser.h"

#include "vorn/Rundel/Error.h"

#include <algorithm>
#include <cassert>
#include <span>

namespace vorn {

/// MultiClass ::= "multiclass" Id TemplateArgList? (BaseList? "{" Object+ "}" | BaseList ";")
/// BaseList   ::= ":" SubMultiClassReference ("," SubMultiClassReference)*
bool RNParser::ParseMultiClass() {
  if (CurMultiClass)
    return error("multiclass cannot be defined inside a multiclass");
  if (Lex.Lex() != rntok::Id)
    return error("expected identifier after multiclass for name");

  const StringRef Name = Lex.getCurStrVal();
  std::unique_ptr<MultiClass>& Entry = MultiClassMap[Name];
  if (Entry)
    return error("multiclass '" + Name + "' already defined");
  Entry = std::make_unique<MultiClass>(Name, Lex.getLoc(), Keeper);
  CurMultiClass = Entry.get();
  Lex.Lex();
  if (ParseTemplateArgList(nullptr))
    return true;

  const bool HasBases = consume(rntok::colon);
  if (HasBases) {
    do {
      const SubMultiClassReference Ref = ParseSubMultiClassReference(&CurMultiClass->OwnRecord);
      if (!Ref.Referenced || AddSubMultiClass(Ref))
        return true;
    } while (consume(rntok::comma));
  }

  if (HasBases && !isAt(rntok::lbrace)) {
    if (expect(rntok::semi, "expected ';' in multiclass definition"))
      return true;
  } else if (parseMultiClassBody()) {
    return true;
  }
  CurMultiClass = nullptr;
  PrototypeNames.clear();
  return false;
}

bool RNParser::parseMultiClassBody() {
  if (expect(rntok::lbrace, "expected '{' in multiclass definition"))
    return true;
  if (isAt(rntok::rbrace))
    return error("multiclass must contain at least one def");
  while (!consume(rntok::rbrace)) {
    if (!isAt(rntok::Let) && !isAt(rntok::Def) && !isAt(rntok::Defm) && !isAt(rntok::Foreach))
      return error("expected 'let', 'def' or 'defm' in multiclass body");
    if (ParseObject())
      return true;
  }
  return false;
}

MultiClass* RNParser::ParseMultiClassID() {
  if (!isAt(rntok::Id))
    return errorNull("expected name for MultiClassID");
  const StringRef Name = Lex.getCurStrVal();
  const auto Entry = MultiClassMap.find(Name);
  MultiClass* Found = Entry != MultiClassMap.end()
                          ? Entry->second.get()
                          : errorNull("Couldn't find multiclass '" + Name + "'");
  Lex.Lex();
  return Found;
}

/// SubMultiClassReference ::= Id ("<" ValueList ">")?
RNParser::SubMultiClassReference RNParser::ParseSubMultiClassReference(Record* CurRec) {
  const SMLoc Start = Lex.getLoc();
  MultiClass* Referenced = ParseMultiClassID();
  ValueList Arguments;
  if (!Referenced || parseTemplateValues(CurRec, Referenced->OwnRecord, Arguments))
    return {};
  return {{Start, Lex.getLoc()}, Referenced, std::move(Arguments)};
}

bool RNParser::errorSelfInstantiation(const SubMultiClassReference& Ref) const {
  return error(Ref.Range.Start, "multiclass '" + Ref.Referenced->OwnRecord.getName() +
                                    "' cannot instantiate itself");
}

bool RNParser::AddSubMultiClass(const SubMultiClassReference& Ref) {
  const MultiClass& Base = *Ref.Referenced;
  Record& OwnRecord = CurMultiClass->OwnRecord;
  const SMLoc Loc = Ref.Range.Start;
  // As its own base a multiclass is harmless only while there is nothing to bind or to copy.
  if (&Base == CurMultiClass && !(Ref.Arguments.empty() && Base.Prototypes.empty()))
    return errorSelfInstantiation(Ref);
  if (addFieldsOf(Base.OwnRecord, OwnRecord, Loc))
    return true;

  std::vector<std::unique_ptr<Record>>& Prototypes = CurMultiClass->Prototypes;
  for (const std::unique_ptr<Record>& Prototype : Base.Prototypes) {
    Prototypes.push_back(std::make_unique<Record>(*Prototype));
    if (addFieldsOf(OwnRecord, *Prototypes.back(), Loc))
      return true;
  }
  const auto Copies = std::span(Prototypes).last(Base.Prototypes.size());

  for (size_t Index = 0; Index != Ref.Arguments.size(); ++Index) {
    const Init* Name = Base.OwnRecord.getTemplateArgs()[Index];
    if (bindArgument(OwnRecord, Loc, Name, Ref.Arguments[Index]))
      return true;
    for (const std::unique_ptr<Record>& Copy : Copies)
      if (bindArgument(*Copy, Loc, Name, Ref.Arguments[Index]))
        return true;
  }

  // Only now are the names final: they may hold template arguments.
  for (const std::unique_ptr<Record>& Copy : Copies)
    PrototypeNames.insert(Copy->getNameInit());
  return checkDefaults(OwnRecord, Loc, Base.OwnRecord, Ref.Arguments.size());
}

void RNParser::addPrototype(std::unique_ptr<Record> Prototype) {
  const Record& OwnRecord = CurMultiClass->OwnRecord;
  for (const Init* Argument : OwnRecord.getTemplateArgs())
    Prototype->addValue(*OwnRecord.getValue(Argument));
  PrototypeNames.insert(Prototype->getNameInit());
  CurMultiClass->Prototypes.push_back(std::move(Prototype));
}

/// Defm ::= "defm" Value? ":" SubMultiClassReference ("," SubMultiClassReference)*
///          ("," SubClassReference)* ";"
bool RNParser::ParseDefm() {
  const SMLoc Loc = Lex.getLoc();
  const Init* Prefix = Lex.Lex() == rntok::Id ? ParseObjectName() : nullptr;
  DefmStatement Defm = {{Loc, Lex.getLoc()}, Prefix, {}};
  if (expect(rntok::colon, "expected ':' after defm identifier") || parseDefmMultiClass(Defm))
    return true;

  while (consume(rntok::comma)) {
    if (!isAt(rntok::Id))
      return error("expected identifier");
    if (Keeper.getClass(Lex.getCurStrVal()) ? parseDefmClasses(Defm) : parseDefmMultiClass(Defm))
      return true;
  }

  if (!CurMultiClass) {
    Defm.KeptStarts.push_back(Defm.Kept.size());
    for (size_t Index = 0; Index != Defm.Instances.size(); ++Index) {
      const ArrayRef<Record::KeptValue> Kept = ArrayRef<Record::KeptValue>(Defm.Kept).slice(
          Defm.KeptStarts[Index], Defm.KeptStarts[Index + 1] - Defm.KeptStarts[Index]);
      if (const std::vector<uint32_t>* Open = Defm.OpenFields[Index]; Open && !Defm.HasClasses)
        Defm.Instances[Index]->resolveReferences(Kept, *Open);
      else
        Defm.Instances[Index]->resolveReferences(Kept);
    }
  }
  return expect(rntok::semi, "expected ';' at end of defm");
}

/// Reads one reference to a multiclass and instantiates its prototypes.
bool RNParser::parseDefmMultiClass(DefmStatement& Defm) {
  const SubMultiClassReference Ref = ParseSubMultiClassReference(nullptr);
  if (!Ref.Referenced)
    return true;
  if (Ref.Referenced == CurMultiClass)
    return errorSelfInstantiation(Ref);
  const std::vector<std::unique_ptr<Record>>& Prototypes = Ref.Referenced->Prototypes;
  const ArrayRef<const Init*> Names =
      Ref.Referenced->OwnRecord.getTemplateArgs().slice(0, Ref.Arguments.size());
  // A plan pays from the second defm of a multiclass on; the first is bound without one.
  const auto [Found, IsFirst] = BindingPlans.try_emplace(Ref.Referenced);
  std::vector<std::unique_ptr<BindingPlan>>& Plans = Found->second;
  Plans.resize(Prototypes.size());
  const bool Planned = !IsFirst && Record::BindsInOneGo;
  for (size_t Index = 0; Index != Prototypes.size(); ++Index) {
    std::unique_ptr<BindingPlan>& Plan = Plans[Index];
    if (Planned && (!Plan || !Plan->isFor(Names))) {
      if (Plan)
        RetiredPlans.push_back(std::move(Plan));
      Plan = std::make_unique<BindingPlan>(*Prototypes[Index], Names);
    }
    if (addInstance(Defm, Ref, *Prototypes[Index], Planned ? Plan.get() : nullptr))
      return true;
  }
  return false;
}

/// Reads the rest of the list as classes, and derives every instance from each.
bool RNParser::parseDefmClasses(DefmStatement& Defm) {
  Defm.HasClasses = true;
  // Deriving folds what is left to fold in a name, and so may rename a prototype.
  for (const Record* Instance : Defm.Instances)
    PrototypeNames.erase(Instance->getNameInit());

  do {
    const SubClassReference Ref = ParseSubClassReference(nullptr);
    if (!Ref.Referenced)
      return true;
    for (Record* Instance : Defm.Instances)
      if (AddSubClass(*Instance, Ref) || applyLetScopes(*Instance))
        return true;
  } while (consume(rntok::comma));

  if (CurMultiClass)
    for (const Record* Instance : Defm.Instances)
      PrototypeNames.insert(Instance->getNameInit());
  return false;
}

bool RNParser::addInstance(DefmStatement& Defm, const SubMultiClassReference& Ref,
                           Record& Prototype, BindingPlan* Plan) {
  const SMLoc DefmLoc = Defm.Head.Start;
  std::unique_ptr<Record> Owned = InstantiateMulticlassDef(Defm, Prototype, Plan);
  if (!Owned)
    return true;
  Record& Instance = *Owned;
  if (!CurMultiClass && enterInstance(std::move(Owned), DefmLoc, Ref, Prototype, Plan))
    return true;

  if (ResolveMulticlassDefArgs(Instance, DefmLoc, Ref.Range.Start, Ref, /*RemoveBound=*/true,
                               Plan) ||
      ResolveMulticlassDef(Instance, DefmLoc))
    return error(Ref.Range.Start, "could not instantiate def");

  if (CurMultiClass)
    addPrototype(std::move(Owned));
  else if (Prototype.needsEarlyResolution())
    Instance.resolveReferences();
  Defm.Instances.push_back(&Instance);
  Defm.KeptStarts.push_back(Defm.Kept.size());
  // A `let` can give a field that was constant a value with references.
  Defm.OpenFields.push_back(Plan && letsAreConstant() ? Plan->getOpenFields() : nullptr);
  if (Plan)
    Plan->appendKeptValues(Defm.Kept);
  return false;
}

std::unique_ptr<Record> RNParser::InstantiateMulticlassDef(DefmStatement& Defm, Record& Prototype,
                                                           const BindingPlan* Plan) {
  const SMLoc DefmLoc = Defm.Head.Start;
  const bool IsAnonymous = !Defm.Prefix;
  if (IsAnonymous)
    Defm.Prefix = GetNewAnonymousName();

  // A plain name goes behind the prefix. Any other says for itself where NAME belongs.
  const Init* Name = Prototype.getNameInit();
  const bool HasPlainName = isa<StringInit>(Name);
  if (HasPlainName) {
    // A cast to a string looks nothing up, so all instances share it.
    if (!Defm.PrefixText)
      Defm.PrefixText = UnOpInit::get(UnOpInit::Cast, Defm.Prefix, &StringRecTy::Shared)
                            ->Fold(foldContext(&Prototype, DefmLoc));
    Name = concatenateStrings(Defm.PrefixText, Name);
  }

  SmallVector<SMLoc, 4> Locs = {DefmLoc};
  Locs.append(Prototype.getLoc().begin(), Prototype.getLoc().end());
  auto Instance = std::make_unique<Record>(Name, Locs, Keeper, IsAnonymous);
  // This cannot fail: the record is new, and a prototype takes no template values.
  AddSubClass(*Instance, {Defm.Head, &Prototype, {}});

  if (SetValue(*Instance, DefmLoc, NameField, {}, Defm.Prefix, /*AllowSelfAssignment=*/true))
    return errorNull(DefmLoc, "Could not resolve " + Instance->getName() + ":NAME to '" +
                                  Defm.Prefix->getAsUnquotedString() + "'");
  if (!HasPlainName)
    substituteName(*Instance, Plan);
  return Instance;
}

void RNParser::substituteName(Record& Instance, const BindingPlan* Plan) {
  // A constant prefix only takes references out, so the fields that the prototype has without
  // NAME go on without it.
  const RecordVal* Field = &Instance.getValues().back();
  assert(Field->getName() == "NAME" && "NAME is not the last field");
  if (Plan && Field->getValue()->isConstant())
    Instance.resolveReferencesTo(Field, Plan->getNameCandidates());
  else
    Instance.resolveReferencesTo(Field);
}

/// Settles the name of an instance made outside any multiclass, and hands it to the database.
bool RNParser::enterInstance(std::unique_ptr<Record> Instance, SMLoc DefmLoc,
                             const SubMultiClassReference& Ref, const Record& Prototype,
                             const BindingPlan* Plan) {
  substituteName(*Instance, Plan);
  if (!isa<StringInit>(Instance->getNameInit())) {
    // The name may hold template arguments. An error here is counted, and the instance goes on.
    ResolveMulticlassDefArgs(*Instance, DefmLoc, Lex.getLoc(), Ref, /*RemoveBound=*/false);
    if (!isa<StringInit>(Instance->getNameInit()))
      PrintFatalError(Instance->getLoc().back(), Instance->getName() + " is not a string.");
  }

  if (Keeper.getDef(cast<StringInit>(Instance->getNameInit())))
    return error(DefmLoc, "def '" + Instance->getName() +
                              "' already defined, instantiating defm with subdef '" +
                              Prototype.getName() + "'");
  Keeper.addDef(std::move(Instance));
  return false;
}

bool RNParser::ResolveMulticlassDefArgs(Record& Instance, SMLoc DefmLoc, SMLoc RefLoc,
                                        const SubMultiClassReference& Ref, bool RemoveBound,
                                        BindingPlan* Plan) {
  const Record& Template = Ref.Referenced->OwnRecord;
  const ArrayRef<const Init*> Names = Template.getTemplateArgs();
  if (!Instance.bindConstants(Names.slice(0, Ref.Arguments.size()), Ref.Arguments, RemoveBound,
                              Plan))
    for (size_t Index = 0; Index != Ref.Arguments.size(); ++Index) {
      if (substitute(Instance, DefmLoc, Names[Index], Ref.Arguments[Index]))
        return true;
      if (RemoveBound)
        Instance.removeValue(Names[Index]);
    }

  for (size_t Index = Ref.Arguments.size(); Index != Names.size(); ++Index)
    if (lacksDefault(Instance, Names[Index]))
      return error(RefLoc, "value not specified for template argument #" + Twine(Index) + " (" +
                               Names[Index]->getAsUnquotedString() + ") of multiclassclass '" +
                               Template.getName() + "'");
  return false;
}

/// Applies the enclosing `let` lists, and checks that a future prototype has a name of its own.
bool RNParser::ResolveMulticlassDef(Record& Instance, SMLoc DefmLoc) {
  if (applyLetScopes(Instance))
    return error(DefmLoc, "when instantiating this defm");
  if (CurMultiClass && PrototypeNames.contains(Instance.getNameInit()))
    return error(DefmLoc, "defm '" + Instance.getName() + "' already defined in this multiclass!");
  return false;
}

} // namespace vorn
