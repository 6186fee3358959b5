// Binds the arguments of a record in one go, and keeps for a multiclass prototype the plan that
// its later instances follow.

#include "vorn/Rundel/Record/BindingPlan.h"

#include "RecordShared.h"

#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record/Operators.h"
#include "vorn/Rundel/Record/Record.h"
#include "vorn/Rundel/Record/References.h"

#include <algorithm>
#include <ranges>
#include <span>
#include <string>
#include <utility>

namespace vorn {
namespace {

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

} // namespace vorn
