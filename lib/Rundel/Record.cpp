// Builds, resolves and prints records.

#include "vorn/Rundel/Record/Record.h"

#include "vorn/Rundel/Record/BindingPlan.h"

#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record/Operators.h"
#include "vorn/Rundel/Record/References.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <ranges>
#include <span>
#include <utility>

namespace vorn {
namespace {

const StringInit* getNameFieldName() {
  static const StringInit* const Name = StringInit::get("NAME");
  return Name;
}

/// The field that every record starts with. Kept, it spares each new record a lookup of its
/// declaration: 1.5 M instructions of parsing the large benchmark target.
const RecordVal& getNameField() {
  static const RecordVal Field(getNameFieldName(), &StringRecTy::Shared, /*FieldPrefix=*/false);
  return Field;
}

[[noreturn]] void reportInvalidValue(const Record& R, const RecordVal& Field, const RecordVal* RV) {
  std::string Against;
  if (RV)
    Against = " against '" + RV->getName() + "' of (" + RV->getValue()->getAsUnquotedString() + ")";
  PrintFatalError(R.getLoc(), "Invalid value is found when setting '" + Field.getName() +
                                  "' after resolving references" + Against + "\n");
}

void appendHeading(const Record& R, std::string& Text) {
  Text += R.getName();
  if (!R.getTemplateArgs().empty()) {
    Text += '<';
    ListSeparator Comma;
    for (const Init* Arg : R.getTemplateArgs()) {
      Text += Comma.next();
      R.getValue(Arg)->appendTo(Text);
    }
    Text += '>';
  }
  Text += R.getSuperClasses().empty() ? " {" : " {\t//";
  for (const Record* Super : std::views::keys(R.getSuperClasses()))
    Text.append(" ").append(Super->getName());
  Text += '\n';
}

void appendFields(const Record& R, bool FieldPrefix, std::string& Text) {
  for (const RecordVal& Field : R.getValues()) {
    if (Field.hasFieldPrefix() != FieldPrefix || R.isTemplateArg(Field.getNameInit()))
      continue;
    Text += "  ";
    Field.appendTo(Text);
    Text += ";\n";
  }
}

/// Calls `Visit` once on each part of `V` that is not constant, outermost first, until it answers
/// false; answers whether it never did.
template <typename VisitFn>
bool visitOpenParts(const Init* V, VisitFn Visit) {
  SmallVector<const Init*, 16> Pending = {V};
  SmallPtrSet<const Init*, 16> Seen;
  while (!Pending.empty()) {
    const Init* Part = Pending.pop_back_val();
    if (Part->isConstant() || !Seen.insert(Part).second)
      continue;
    if (!Visit(Part))
      return false;
    if (const auto* Op = dyn_cast<OpInit>(Part)) {
      Pending.append(Op->getOperands().begin(), Op->getOperands().end());
    } else if (const auto* Bits = dyn_cast<BitsInit>(Part)) {
      Pending.append(Bits->getBits().begin(), Bits->getBits().end());
    } else if (const auto* List = dyn_cast<ListInit>(Part)) {
      Pending.append(List->getValues().begin(), List->getValues().end());
    } else if (const auto* Dag = dyn_cast<DagInit>(Part)) {
      Pending.append(Dag->getArgs().begin(), Dag->getArgs().end());
      Pending.push_back(Dag->getOperator());
    } else if (const auto* Element = dyn_cast<VarListElementInit>(Part)) {
      Pending.push_back(Element->getVariable());
    } else if (isa<VarBitInit>(Part)) {
      Pending.push_back(Part->getBitVar());
    }
  }
  return true;
}

/// Whether resolving `V` reads nothing of the record but the fields it replaces: no `!cast` looks a
/// name up, and no field access reads a def.
bool readsOnlyReplacedFields(const Init* V) {
  return visitOpenParts(V, [](const Init* Part) {
    const auto* Unary = dyn_cast<UnOpInit>(Part);
    return !isa<FieldInit>(Part) && !(Unary && Unary->getOpcode() == UnOpInit::Cast);
  });
}

} // namespace

unsigned Record::LastID = 0;
bool Record::BindsInOneGo = true;

Record::Record(const Init* Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous)
    : Locs(Pool::copy(Locs)), Records(Records), Anonymous(Anonymous) {
  setName(Name);
  addValue(getNameField());
}

Record::Record(StringRef Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous)
    : Record(StringInit::get(Name), Locs, Records, Anonymous) {}

Record::Record(const Record& Other)
    : Name(Other.Name),
      NameText(Other.NameText),
      Values(Other.Values),
      SuperClasses(Other.SuperClasses),
      TemplateArgs(Other.TemplateArgs
                       ? std::make_unique<std::vector<const Init*>>(*Other.TemplateArgs)
                       : nullptr),
      Locs(Other.Locs),
      Records(Other.Records),
      Anonymous(Other.Anonymous),
      EarlyResolution(Other.EarlyResolution) {}

void Record::setName(const Init* NewName) {
  if (!isa<StringRecTy>(getTypeOrNull(NewName)))
    PrintFatalError(getLoc(), "Record name is not a string!");
  Name = NewName;
  NameText = dyn_cast<StringInit>(NewName);
}

void Record::setName(StringRef NewName) { setName(StringInit::get(NewName)); }

const DefInit* Record::makeDefInit() const {
  // The type holds the record as one that may still change, as the parser fills it in.
  TheInit = Pool::create<DefInit>(Pool::create<RecordRecTy>(const_cast<Record*>(this)));
  return TheInit;
}

const StringInit* Record::spellName() const {
  NameText = StringInit::get(Name->getAsString());
  return NameText;
}

bool Record::isTemplateArg(const Init* ArgName) const {
  const ArrayRef<const Init*> Args = getTemplateArgs();
  return std::ranges::find(Args, ArgName) != Args.end();
}

bool Record::isTemplateArg(StringRef ArgName) const {
  return isTemplateArg(StringInit::find(ArgName));
}

void Record::addTemplateArg(const Init* ArgName) {
  assert(!isTemplateArg(ArgName) && "Template arg already defined!");
  if (!TemplateArgs)
    TemplateArgs = std::make_unique<std::vector<const Init*>>();
  TemplateArgs->push_back(ArgName);
}

void Record::copyValuesFrom(const Record& Base) {
  assert(!hasFieldsBesideName() && "the record has fields of its own");
  Values = Base.Values;
}

void Record::removeValue(StringRef FieldName) { removeValue(StringInit::find(FieldName)); }

bool Record::isSubClassOf(const Record* Class) const {
  return std::ranges::find(SuperClasses, Class, &SuperClass::first) != SuperClasses.end();
}

bool Record::isSubClassOf(StringRef ClassName) const {
  // Comparing texts is cheaper than looking the name up: nearly all differ in length already.
  return std::ranges::any_of(std::views::keys(SuperClasses),
                             [&](const Record* Super) { return ClassName == Super->getName(); });
}

// Inlined into both callers: as a call of its own it costs parsing a large target 0.1%.
template <typename FieldRange>
[[gnu::always_inline]] inline void Record::resolveFieldsTo(const RecordVal* RV,
                                                           FieldRange&& Fields) {
  const FieldMask Replaced = getReplacedFields(RV);
  for (RecordVal& Field : Fields) {
    const Init* Value = Field.getValue();
    if (!Value->dependsOn(Replaced) || &Field == RV)
      continue;
    const Init* Resolved = Value->resolveReferences(*this, RV, Field.getName());
    if (Resolved != Value && Field.setValue(Resolved))
      reportInvalidValue(*this, Field, RV);
  }
  if (Name->dependsOn(Replaced))
    setName(Name->resolveReferences(*this, RV, getNameFieldName()->getValue()));
}

void Record::resolveReferencesTo(const RecordVal* RV) { resolveFieldsTo(RV, Values.getFields()); }

void Record::resolveReferencesTo(const RecordVal* RV, ArrayRef<uint32_t> Candidates) {
  const std::span<RecordVal> Fields = Values.getFields();
  resolveFieldsTo(RV, Candidates | std::views::transform([&](uint32_t Index) -> RecordVal& {
                        return Fields[Index];
                      }));
}

namespace {

/// Whether resolving a value of `Kept` leaves it as it is in `R`: each field whose bits it reads
/// is missing or unset, which leaves the references, or unset in all of its bits, which keeps them.
bool keepsValue(const Record& R, const Record::KeptValue& Kept) {
  for (const auto& [Name, Width] : Kept.Fields) {
    const RecordVal* Field = R.getValue(Name);
    if (!Field || isa<UnsetInit>(Field->getValue()))
      continue;
    const auto* Bits = dyn_cast<BitsInit>(Field->getValue());
    if (!Bits || Bits->getNumBits() < Width ||
        !std::ranges::all_of(Bits->getBits(), [](const Init* B) { return isa<UnsetInit>(B); }))
      return false;
  }
  return true;
}

/// A value of `Kept` resolved in `R` where each field whose bits it reads either keeps the
/// references, as in `keepsValue`, or holds constant bits, enough of them: the resolver then puts
/// each such bit, unless unset, in the place of the reference to it. Null where it might do more.
/// An instruction with an operand field set in its prototype is so resolved without a walk: on
/// the large benchmark target that saves 2.5 M instructions of parsing.
const Init* resolveKeptBits(const Record& R, const Record::KeptValue& Kept) {
  const auto* Word = dyn_cast<BitsInit>(Kept.Value);
  if (!Word)
    return nullptr;
  SmallVector<const BitsInit*, 4> Sources;
  for (const auto& [Name, Width] : Kept.Fields) {
    const RecordVal* Field = R.getValue(Name);
    const auto* Bits = Field ? dyn_cast<BitsInit>(Field->getValue()) : nullptr;
    if (!Bits) {
      if (Field && !isa<UnsetInit>(Field->getValue()))
        return nullptr;
      Sources.push_back(nullptr);
      continue;
    }
    if (!Bits->isConstant() || Bits->getNumBits() < Width)
      return nullptr;
    const bool AllUnset =
        std::ranges::all_of(Bits->getBits(), [](const Init* B) { return isa<UnsetInit>(B); });
    Sources.push_back(AllUnset ? nullptr : Bits);
  }

  // The bits of one field come in a row, so the field is looked up once for each row.
  const ArrayRef<const Init*> Bits = Word->getBits();
  SmallVector<const Init*, 64> NewBits;
  const Init* Var = nullptr;
  const BitsInit* Source = nullptr;
  for (size_t Index = 0; Index != Bits.size(); ++Index) {
    const Init* Bit = Bits[Index];
    if (Bit->isConstant())
      continue;
    const auto* Ref = dyn_cast<VarBitInit>(Bit);
    if (!Ref)
      return nullptr;
    if (Ref->getBitVar() != Var) {
      Var = Ref->getBitVar();
      const auto* Field = dyn_cast<VarInit>(Var);
      const auto Found =
          Field ? std::ranges::find(Kept.Fields, Field->getNameInit(), &Record::BitsReader::first)
                : Kept.Fields.end();
      if (Found == Kept.Fields.end())
        return nullptr;
      Source = Sources[Found - Kept.Fields.begin()];
    }
    if (!Source)
      continue;
    const Init* NewBit = Source->getBit(Ref->getBitNum());
    if (isa<UnsetInit>(NewBit) || NewBit == Bit)
      continue;
    if (NewBits.empty())
      NewBits.assign(Bits.begin(), Bits.end());
    NewBits[Index] = NewBit;
  }
  return NewBits.empty() ? Word : BitsInit::get(NewBits);
}

} // namespace

void Record::resolveReferences(ArrayRef<KeptValue> Kept) {
  resolveFields(Kept, Values.getFields());
}

void Record::resolveReferences(ArrayRef<KeptValue> Kept, ArrayRef<uint32_t> Candidates) {
  const std::span<RecordVal> Fields = Values.getFields();
  resolveFields(Kept, Candidates | std::views::transform([&](uint32_t Index) -> RecordVal& {
                        return Fields[Index];
                      }));
}

template <typename FieldRange>
void Record::resolveFields(ArrayRef<KeptValue> Kept, FieldRange&& Fields) {
  for (RecordVal& Field : Fields) {
    const Init* Value = Field.getValue();
    if (Value->isConstant())
      continue;
    const Init* Resolved = nullptr;
    if (const auto* Found = std::ranges::find(Kept, Value, &KeptValue::Value);
        Found != Kept.end()) {
      if (keepsValue(*this, *Found))
        continue;
      Resolved = resolveKeptBits(*this, *Found);
    }
    if (!Resolved)
      Resolved = Value->resolveReferences(*this, nullptr, Field.getName());
    if (Resolved != Value && Field.setValue(Resolved))
      reportInvalidValue(*this, Field, nullptr);
  }
  if (!Name->isConstant())
    setName(Name->resolveReferences(*this, nullptr, getNameFieldName()->getValue()));
}

namespace {

/// The field whose bit `Bit` is, or that `Bit` is as a whole, and the reference to the bit if
/// there is one; a null field where `Bit` is anything else.
std::pair<const VarInit*, const VarBitInit*> getBitSource(const Init* Bit) {
  const auto* Ref = dyn_cast<VarBitInit>(Bit);
  return {dyn_cast<VarInit>(Ref ? Ref->getBitVar() : Bit), Ref};
}

/// The fields whose bits `Bits` reads, bar `Names`, with the number of bits read from each; false
/// if it refers to anything else.
bool findKeptFields(const BitsInit* Bits, ArrayRef<const Init*> Names,
                    std::vector<Record::BitsReader>& Fields) {
  for (const Init* Bit : Bits->getBits()) {
    if (Bit->isConstant())
      continue;
    const auto [Var, Ref] = getBitSource(Bit);
    if (!Var)
      return false;
    if (std::ranges::find(Names, Var->getNameInit()) != Names.end())
      continue;
    if (!Ref)
      return false;
    const auto Found = std::ranges::find(Fields, Var->getNameInit(), &Record::BitsReader::first);
    if (Found == Fields.end())
      Fields.emplace_back(Var->getNameInit(), Ref->getBitNum() + 1);
    else
      Found->second = std::max(Found->second, Ref->getBitNum() + 1);
  }
  return true;
}

/// The position among `Names` of the one name that a value without operators refers to; none
/// where it refers to none of them or to several.
constexpr uint32_t NoSingleName = UINT32_MAX;
uint32_t findSingleReadName(const Init* V, ArrayRef<const Init*> Names) {
  uint32_t Read = NoSingleName;
  const bool Single = visitOpenParts(V, [&](const Init* Part) {
    const auto* Var = dyn_cast<VarInit>(Part);
    const auto Found = Var ? std::ranges::find(Names, Var->getNameInit()) : Names.end();
    if (Found == Names.end())
      return true;
    const auto Position = static_cast<uint32_t>(Found - Names.begin());
    if (Read != NoSingleName && Read != Position)
      return false;
    Read = Position;
    return true;
  });
  return Single ? Read : NoSingleName;
}

/// The bits of `Bits` that refer to a bit of one of `Names`, if all bits that refer to anything
/// are single bits of fields.
bool findHoles(const BitsInit* Bits, ArrayRef<const Init*> Names,
               std::vector<BitSubstitution>& Holes) {
  for (uint32_t Index = 0; Index != Bits->getNumBits(); ++Index) {
    const Init* Bit = Bits->getBit(Index);
    if (Bit->isConstant())
      continue;
    const auto [Var, Ref] = getBitSource(Bit);
    if (!Var)
      return false;
    const size_t Position = std::ranges::find(Names, Var->getNameInit()) - Names.begin();
    if (Position != Names.size())
      Holes.push_back({Index, static_cast<uint32_t>(Position), Ref ? Ref->getBitNum() : 0});
  }
  return true;
}

} // namespace

BindingPlan::BindingPlan(const Record& Prototype, ArrayRef<const Init*> Names)
    : Names(Names.begin(), Names.end()), NumFields(Prototype.getValues().size()) {
  const ArrayRef<RecordVal> Fields = Prototype.getValues();
  FieldMask Mask = NoFields;
  for (const Init* Name : Names) {
    const RecordVal* Field = Prototype.getValue(Name);
    if (!Field) {
      Usable = false;
      return;
    }
    NameIndices.push_back(Field - Fields.data());
    Mask |= getReplacedFields(Field);
  }

  for (uint32_t Index = 0; Index != Fields.size(); ++Index)
    if (!Fields[Index].getValue()->isConstant() &&
        std::ranges::find(NameIndices, Index) == NameIndices.end())
      OpenFields.push_back(Index - std::ranges::count_if(
                                       NameIndices, [&](uint32_t Bound) { return Bound < Index; }));

  const FieldMask NameMask = getNameFieldName()->getFieldMask();
  for (uint32_t Index = 0; Index + 1 < Fields.size(); ++Index)
    if (Fields[Index].getValue()->dependsOn(NameMask))
      NameCandidates.push_back(Index);

  for (uint32_t Index = 0; Index != Fields.size(); ++Index) {
    const RecordVal& Field = Fields[Index];
    const Init* Value = Field.getValue();
    if (!Value->dependsOn(Mask))
      continue;
    Step& New = Steps.emplace_back(Step{Index, 0, Way::Plain, Value, UINT32_MAX});
    if (Value->getDependencies() == AllFields) {
      New.How = readsOnlyReplacedFields(Value) ? Way::Computed : Way::Refused;
      if (New.How == Way::Computed && std::ranges::find(Names, Field.getNameInit()) == Names.end())
        New.Pieces = findPieces(Value, Names);
      continue;
    }
    New.Position = std::ranges::find(Names, Field.getNameInit()) - Names.begin();
    const ArrayRef<const Init*> Before = Names.slice(0, New.Position);
    New.Slot = findSingleReadName(Value, Before);
    if (const auto* Bits = dyn_cast<BitsInit>(Value)) {
      New.HasHoles = findHoles(Bits, Before, New.Holes);
      New.CanKeep = New.HasHoles && New.Position == Names.size() &&
                    findKeptFields(Bits, Before, New.KeptFields);
    }
  }
}

std::vector<BindingPlan::Step::Piece> BindingPlan::findPieces(const Init* V,
                                                              ArrayRef<const Init*> Names) {
  std::vector<Step::Piece> Pieces;
  const auto Add = [&](const Init* Part) {
    if (const auto* Text = dyn_cast<StringInit>(Part)) {
      Pieces.push_back({Text, 0});
      return true;
    }
    const auto* Var = dyn_cast<VarInit>(Part);
    const auto Found = Var ? std::ranges::find(Names, Var->getNameInit()) : Names.end();
    if (Found == Names.end())
      return false;
    Pieces.push_back({nullptr, static_cast<uint32_t>(Found - Names.begin())});
    return true;
  };
  const auto* Link = dyn_cast<BinOpInit>(V);
  if (!Link || Link->getOpcode() != BinOpInit::StrConcat)
    return {};
  while (true) {
    if (!Add(Link->getLHS()))
      return {};
    const auto* Next = dyn_cast<BinOpInit>(Link->getRHS());
    if (!Next || Next->getOpcode() != BinOpInit::StrConcat)
      break;
    Link = Next;
  }
  if (!Add(Link->getRHS()))
    return {};
  return Pieces;
}

void BindingPlan::appendKeptValues(std::vector<Record::KeptValue>& Kept) const {
  for (const Step& Step : Steps)
    if (Step.CanKeep && Step.LastResult)
      Kept.push_back({Step.LastResult, Step.KeptFields});
}

bool BindingPlan::fits(ArrayRef<RecordVal> Fields) const {
  // With NAME constant, substituting it has only taken references out of the fields: no field
  // that the plan leaves out can mention a bound name.
  if (!Usable || Fields.size() != NumFields || !Fields.back().getValue()->isConstant())
    return false;
  for (size_t Position = 0; Position != Names.size(); ++Position)
    if (Fields[NameIndices[Position]].getNameInit() != Names[Position])
      return false;
  return true;
}

/// One call of `Record::bindConstants`: the bound fields on the side, and what each value that
/// mentions them becomes.
///
/// A value without operators and field accesses cannot fail or read anything else, so it is
/// resolved once against all names, on a copy of the bound fields; a computed one goes name by
/// name. That ends the same, in every value and every message, when each bound value is constant
/// and no operator looks beyond the fields it is given. Nothing changes in the record until all
/// values are known to bind so.
// Its parts are inlined into `bindConstants`: as calls of their own they cost small targets 0.2%
// of parsing.
class ConstantBinder {
public:
  ConstantBinder(Record& R, ArrayRef<const Init*> Names)
      : R(R), Fields(R.Values.getFields()), Names(Names) {}

  /// Takes the value of each name, converted to its field's type; false if one is not constant.
  [[gnu::always_inline]] bool takeArguments(ArrayRef<const Init*> Arguments,
                                            const BindingPlan* Plan);

  /// Works out the values of all fields; false if one cannot be bound so.
  [[gnu::always_inline]] bool bindAll();

  /// As `bindAll`, but only the fields that the plan names can mention the names.
  bool followPlan(BindingPlan& Plan);

  /// Whether the name of the record can be bound with the fields.
  bool bindsName() const { return !R.Name->dependsOn(Mask) || readsOnlyReplacedFields(R.Name); }

  /// Stores what has been worked out, and removes the bound fields if asked.
  [[gnu::always_inline]] void apply(bool RemoveBound);

private:
  // Inlined, as they are the body of the walk over the fields.
  [[gnu::always_inline]] const Init* substitute(size_t Index, size_t Position);
  [[gnu::always_inline]] bool store(size_t Index, size_t Position, const Init* Resolved);
  [[gnu::always_inline]] bool bindField(size_t Index);
  bool followStep(BindingPlan::Step& Step);
  bool recallResult(BindingPlan::Step& Step);
  const Init* joinPieces(ArrayRef<BindingPlan::Step::Piece> Pieces) const;

  Record& R;
  const std::span<RecordVal> Fields;
  const ArrayRef<const Init*> Names;
  SmallVector<RecordVal, 8> Bound;
  SmallVector<uint32_t, 8> BoundIndices;
  FieldMask Mask = NoFields;
  /// The new values of plain fields, by position.
  SmallVector<std::pair<size_t, const Init*>, 16> Plain;
  SmallVector<size_t, 8> ComputedFields;
};

inline bool ConstantBinder::takeArguments(ArrayRef<const Init*> Arguments,
                                          const BindingPlan* Plan) {
  for (size_t Index = 0; Index != Names.size(); ++Index) {
    const RecordVal* Field = Plan ? &Fields[Plan->NameIndices[Index]] : R.getValue(Names[Index]);
    if (!Field || !Arguments[Index]->isConstant())
      return false;
    Bound.push_back(*Field);
    if (Bound.back().setValue(Arguments[Index]) || !Bound.back().getValue()->isConstant())
      return false;
    Mask |= getReplacedFields(Field);
    BoundIndices.push_back(Field - Fields.data());
  }
  return true;
}

// A bound field is resolved only against the names before its own, and then overwritten; but a
// result that does not fit its type would have stopped the program.
inline const Init* ConstantBinder::substitute(size_t Index, size_t Position) {
  const RecordVal& Field = Fields[Index];
  const Init* Value = Field.getValue();
  const ArrayRef<RecordVal> Before = ArrayRef<RecordVal>(Bound).slice(0, Position);
  const Init* Resolved = substituteConstants(Value, Before);
  if (!Resolved)
    Resolved = Value->resolveReferencesTo(R, Before, Field.getName());
  return Resolved;
}

inline bool ConstantBinder::store(size_t Index, size_t Position, const Init* Resolved) {
  const RecordVal& Field = Fields[Index];
  const Init* Converted = Resolved->convertInitializerTo(Field.getType());
  if (!Converted)
    return false;
  if (Position == Names.size() && Resolved != Field.getValue())
    Plain.emplace_back(Index, Converted);
  return true;
}

inline bool ConstantBinder::bindField(size_t Index) {
  const RecordVal& Field = Fields[Index];
  const Init* Value = Field.getValue();
  if (!Value->dependsOn(Mask))
    return true;
  if (Value->getDependencies() == AllFields) {
    if (!readsOnlyReplacedFields(Value))
      return false;
    ComputedFields.push_back(Index);
    return true;
  }
  const size_t Position = std::ranges::find(Names, Field.getNameInit()) - Names.begin();
  return store(Index, Position, substitute(Index, Position));
}

inline bool ConstantBinder::bindAll() {
  for (size_t Index = 0; Index != Fields.size(); ++Index)
    if (Fields[Index].getValue()->dependsOn(Mask) && !bindField(Index))
      return false;
  return true;
}

bool ConstantBinder::followPlan(BindingPlan& Plan) {
  for (BindingPlan::Step& Step : Plan.Steps)
    if (!followStep(Step))
      return false;
  return true;
}

bool ConstantBinder::followStep(BindingPlan::Step& Step) {
  if (Fields[Step.Index].getValue() != Step.Value)
    return bindField(Step.Index);
  switch (Step.How) {
    case BindingPlan::Way::Refused:
      return false;
    case BindingPlan::Way::Computed:
      if (const Init* Joined = joinPieces(Step.Pieces)) {
        Plain.emplace_back(Step.Index, Joined);
        return true;
      }
      ComputedFields.push_back(Step.Index);
      return true;
    case BindingPlan::Way::Plain:
      break;
  }
  if (Step.HasHoles) {
    const Init* Resolved = substituteBits(cast<BitsInit>(Step.Value), Step.Holes, Bound);
    if (!Resolved)
      Resolved = substitute(Step.Index, Step.Position);
    if (!store(Step.Index, Step.Position, Resolved))
      return false;
    // A value that converts to another one may refer to other bits.
    Step.LastResult = Resolved->convertInitializerTo(Fields[Step.Index].getType()) == Resolved
                          ? Resolved
                          : nullptr;
    return true;
  }
  if (Step.Slot == UINT32_MAX || Step.NumLookups == UINT32_MAX)
    return store(Step.Index, Step.Position, substitute(Step.Index, Step.Position));
  return recallResult(Step);
}

/// The text that pasting `Pieces` gives with the bound values, if they are all texts; else null.
/// Resolving the paste name by name ends in that text, as it folds once all pieces are texts.
const Init* ConstantBinder::joinPieces(ArrayRef<BindingPlan::Step::Piece> Pieces) const {
  if (Pieces.empty())
    return nullptr;
  std::string Text;
  for (const auto& [Given, Position] : Pieces) {
    const auto* Piece = Given ? Given : dyn_cast<StringInit>(Bound[Position].getValue());
    if (!Piece)
      return nullptr;
    Text += Piece->getValue();
  }
  return StringInit::get(Text);
}

/// Binds a field that reads one name by the results kept for that name's value.
bool ConstantBinder::recallResult(BindingPlan::Step& Step) {
  // Kept results are only those that converted.
  const Init* Key = Bound[Step.Slot].getValue();
  ++Step.NumLookups;
  if (const auto Found = Step.Results.find(Key); Found != Step.Results.end()) {
    ++Step.NumHits;
    if (Step.Position == Names.size() && Found->second.Resolved != Step.Value)
      Plain.emplace_back(Step.Index, Found->second.Converted);
    return true;
  }
  const Init* Resolved = substitute(Step.Index, Step.Position);
  const Init* Converted = Resolved->convertInitializerTo(Fields[Step.Index].getType());
  if (!Converted)
    return false;
  if (Step.Position == Names.size() && Resolved != Step.Value)
    Plain.emplace_back(Step.Index, Converted);
  if (Step.NumLookups >= 32 && Step.NumHits * 4 < Step.NumLookups) {
    Step.Results.clear();
    Step.NumLookups = UINT32_MAX;
  } else {
    Step.Results[Key] = {Resolved, Converted};
  }
  return true;
}

inline void ConstantBinder::apply(bool RemoveBound) {
  for (size_t Index = 0; Index != Names.size(); ++Index) {
    RecordVal& Argument = Fields[BoundIndices[Index]];
    Argument.setValueUnconverted(Bound[Index].getValue());
    const FieldMask Replaced = getReplacedFields(&Argument);
    for (const size_t Position : ComputedFields) {
      RecordVal& Field = Fields[Position];
      const Init* Value = Field.getValue();
      if (&Field == &Argument || !Value->dependsOn(Replaced))
        continue;
      const Init* Resolved = Value->resolveReferences(R, &Argument, Field.getName());
      if (Resolved != Value && Field.setValue(Resolved))
        reportInvalidValue(R, Field, &Argument);
    }
    if (R.Name->dependsOn(Replaced))
      R.setName(R.Name->resolveReferences(R, &Argument, getNameFieldName()->getValue()));
  }
  for (const auto& [Position, Converted] : Plain)
    Fields[Position].setValueUnconverted(Converted);
  if (RemoveBound)
    R.Values.erase(Names, BoundIndices);
}

bool Record::bindConstants(ArrayRef<const Init*> Names, ArrayRef<const Init*> Arguments,
                           bool RemoveBound, BindingPlan* Plan) {
  if (Plan)
    Plan->Followed = false;
  if (Names.size() < 2 || !BindsInOneGo)
    return false;
  if (Plan && !(Plan->isFor(Names) && Plan->fits(getValues())))
    Plan = nullptr;
  ConstantBinder Binder(*this, Names);
  if (!Binder.takeArguments(Arguments, Plan) ||
      !(Plan ? Binder.followPlan(*Plan) : Binder.bindAll()) || !Binder.bindsName())
    return false;
  Binder.apply(RemoveBound);
  if (Plan)
    Plan->Followed = RemoveBound;
  return true;
}

void Record::dump() const { errs() << *this; }

raw_ostream& operator<<(raw_ostream& OS, const Record& R) {
  std::string Text;
  appendHeading(R, Text);
  appendFields(R, /*FieldPrefix=*/true, Text);
  appendFields(R, /*FieldPrefix=*/false, Text);
  return OS << Text << "}\n";
}

} // namespace vorn
