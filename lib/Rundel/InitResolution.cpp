// Replaces the references in a value by the values of a record's fields.

#include "vorn/Rundel/Record/Init.h"

#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace vorn {
namespace {

using InitVector = SmallVector<const Init*, 8>;

/// The values that `V` is directly made of.
InitVector getParts(const Init* V) {
  const auto Collect = [](ArrayRef<const Init*> Parts) {
    return InitVector(Parts.begin(), Parts.end());
  };
  if (const auto* Bits = dyn_cast<BitsInit>(V))
    return Collect(Bits->getBits());
  if (const auto* List = dyn_cast<ListInit>(V))
    return Collect(List->getValues());
  if (const auto* Op = dyn_cast<OpInit>(V))
    return Collect(Op->getOperands());
  if (const auto* Dag = dyn_cast<DagInit>(V)) {
    InitVector Parts = Collect(Dag->getArgs());
    Parts.push_back(Dag->getOperator());
    return Parts;
  }
  if (const auto* Element = dyn_cast<VarListElementInit>(V))
    return {Element->getVariable()};
  if (const auto* Field = dyn_cast<FieldInit>(V))
    return {Field->getRecord()};
  if (isa<VarBitInit>(V))
    return {V->getBitVar()};
  return {};
}

/// Whether a reference to `Field` occurs anywhere in `V`.
bool mentions(const Init* V, const RecordVal& Field) {
  SmallSetVector<const Init*, 16> Seen;
  Seen.insert(V);
  for (size_t I = 0; I != Seen.size(); ++I) {
    if (const auto* Var = dyn_cast<VarInit>(Seen[I]);
        Var && Var->getNameInit() == Field.getNameInit())
      return true;
    for (const Init* Part : getParts(Seen[I]))
      if (!Part->isConstant())
        Seen.insert(Part);
  }
  return false;
}

/// Whether `V` refers to a field of `Def`. Any other name in a value of `Def` is one of the record
/// in whose body `Def` was made as an instance, such as `Leaf<a>` or `Leaf<i>` in a loop, and is
/// resolved where that body is read.
bool readsFieldOf(const Init* V, const Record& Def) {
  if (V->isConstant())
    return false;
  SmallSetVector<const Init*, 16> Seen;
  Seen.insert(V);
  for (size_t I = 0; I != Seen.size(); ++I) {
    if (const auto* Var = dyn_cast<VarInit>(Seen[I]); Var && Def.getValue(Var->getNameInit()))
      return true;
    for (const Init* Part : getParts(Seen[I]))
      if (!Part->isConstant())
        Seen.insert(Part);
  }
  return false;
}

/// A link of a chain `a ⊕ (b ⊕ (c ⊕ d))`, which is how the parser folds the operators that take any
/// number of operands.
const BinOpInit* asChainLink(const Init* V) {
  const auto* Op = dyn_cast<BinOpInit>(V);
  if (!Op)
    return nullptr;
  return Op->getOpcode() == BinOpInit::StrConcat || Op->getOpcode() == BinOpInit::ListConcat
             ? Op
             : nullptr;
}

/// The link on the right of `Link`, if the chain goes on.
const BinOpInit* getNextLink(const BinOpInit* Link) {
  const auto* Next = dyn_cast<BinOpInit>(Link->getRHS());
  return Next && Next->getOpcode() == Link->getOpcode() ? Next : nullptr;
}

/// Whether a link over `V` and another such value folds.
bool isFoldableOperand(const BinOpInit* Link, const Init* V) {
  return Link->getOpcode() == BinOpInit::StrConcat ? isa<StringInit>(V) : isa<ListInit>(V);
}

/// The folded chain of list joins over `Pieces`, each link keeping its own type.
const Init* joinLists(ArrayRef<const BinOpInit*> Links, ArrayRef<const Init*> Pieces) {
  // The lists at the end are joined in one go, which keeps their many suffixes out of the pool.
  size_t TailStart = Pieces.size() - 1;
  while (TailStart != 0 && isa<ListInit>(Pieces[TailStart]) && isa<ListInit>(Pieces[TailStart - 1]))
    --TailStart;

  const Init* Result = Pieces[TailStart];
  if (TailStart + 1 != Pieces.size()) {
    std::vector<const Init*> Elements;
    for (const Init* Piece : Pieces.slice(TailStart))
      std::ranges::copy(cast<ListInit>(Piece)->getValues(), std::back_inserter(Elements));
    Result = ListInit::get(Elements, cast<ListInit>(Pieces[TailStart])->getElementType());
  }
  // Each of these has an operator on one side, so none folds.
  for (size_t I = TailStart; I-- != 0;)
    Result = Links[I]->clone({Pieces[I], Result});
  return Result;
}

/// Resolves one value against one record, which does not change meanwhile.
///
/// What replaces a reference is not resolved in turn, except in three places: the elements of a
/// list and the variables of a bits value are resolved until they settle, and the result of a field
/// access is resolved once more. Only there can fields that refer to each other keep it going.
class Resolver {
public:
  Resolver(const Record& R, const RecordVal* RV, StringRef Owner)
      : R(R), RV(RV), Replaced(getReplacedFields(RV)), Owner(Owner) {
    if (RV)
      Bound = ArrayRef<RecordVal>(*RV);
  }

  /// Replaces the references to all of `Fields` at once. Their values must be constant, so that
  /// none of them can bring in a reference to another.
  Resolver(const Record& R, ArrayRef<RecordVal> Fields, StringRef Owner)
      : R(R), RV(&Fields.front()), Replaced(NoFields), Owner(Owner), Bound(Fields) {
    for (const RecordVal& Field : Fields)
      Replaced |= getReplacedFields(&Field);
  }

  const Init* resolve(const Init* V) {
    if (!V->dependsOn(Replaced))
      return V;
    if (const auto* Var = dyn_cast<VarInit>(V))
      return resolveVariable(Var);
    const NestingGuard Guard(R.getLoc());
    return ++NumVisits <= MaxUntrackedVisits ? resolveCompound(V) : resolveTracked(V);
  }

private:
  /// Nearly all values are done within this many visits and never pay for `Results`.
  static constexpr unsigned MaxUntrackedVisits = 32;

  const Init* resolveVariable(const VarInit* Var) const;
  const Init* resolveCompound(const Init* V);

  // Inlined, these would add up to one large frame at every level of the recursion.
  [[gnu::noinline]] const Init* resolveTracked(const Init* V);
  [[gnu::noinline]] const Init* resolveBits(const BitsInit* Bits);
  [[gnu::noinline]] const Init* resolveList(const ListInit* List);
  [[gnu::noinline]] const Init* resolveDag(const DagInit* Dag);
  [[gnu::noinline]] const Init* resolveFieldAccess(const FieldInit* Access);
  [[gnu::noinline]] const Init* resolveOperator(const OpInit* Op);
  [[gnu::noinline]] const Init* resolveChain(const BinOpInit* Op);

  /// Element `Index` of a value of list type, or null when it cannot be told yet.
  const Init* resolveListElementReference(const TypedInit* List, unsigned Index);
  const Init* getElementOfLiteral(const ListInit* List, unsigned Index) const;
  const Init* getElementOfVariable(const VarInit* Var, unsigned Index) const;
  const Init* getElementOfOperator(const OpInit* Op, unsigned Index);
  const Init* getElementOfAccess(const FieldInit* Access, unsigned Index);

  /// The field that `Var` names, if references to it are to be replaced.
  const RecordVal* findField(const VarInit* Var) const;

  /// The def that `Rec` is or leads to, or null.
  const Record* getDefOf(const Init* Rec) const;

  /// `Access` over `Rec`, the new value of its record, if that changed and the access is to be
  /// rewritten; otherwise `Access` itself.
  const Init* rebuildAccess(const FieldInit* Access, const Init* Rec) const;

  /// Applies `Step` until it changes nothing.
  template <typename StepFn>
  const Init* settle(const Init* V, StepFn Step);
  const Init* settle(const Init* V);
  size_t getMaxRounds() const;
  bool substitutionRepeats(const Init* V);

  // A reference can be replaced by a value of another type: through `!cast`, or when a value taken
  // from another def meets a field of the same name here. These two report that.
  const Init* selectBit(const Init* V, unsigned Bit) const;
  const Init* selectElement(const Init* V, unsigned Index) const;

  FoldContext getContext() const { return {.Records = R.getRecords(), .CurRec = &R}; }

  [[noreturn]] void fail(const Twine& Problem) const {
    PrintFatalError(R.getLoc(), Problem + " in field '" + Owner + "'");
  }
  [[noreturn]] void failOnCycle() const { fail("Recursive reference"); }

  const Record& R;
  const RecordVal* const RV; ///< The one field whose references are replaced; null for all.
  FieldMask Replaced;        ///< A value that depends on none of these stays as it is.
  const StringRef Owner;
  ArrayRef<RecordVal> Bound; ///< The fields whose references are replaced, if not all.

  size_t NumVisits = 0;
  DenseMap<const Init*, const Init*> Results; ///< Null for a value that is still being resolved.
  size_t NumElementReferences = 0;            ///< Among the keys of `Results`.
  std::optional<bool> RVMentionsItself;
};

/// Resolves a shared part only once, and notices a value whose result depends on itself.
const Init* Resolver::resolveTracked(const Init* V) {
  if (const auto Known = Results.find(V); Known != Results.end()) {
    if (!Known->second)
      failOnCycle();
    return Known->second;
  }
  Results[V] = nullptr;
  NumElementReferences += isa<VarListElementInit>(V);
  const Init* Result = resolveCompound(V);
  Results[V] = Result;
  return Result;
}

const Init* Resolver::resolveCompound(const Init* V) {
  switch (V->getKind()) {
    case Init::Kind::Bits:
      return resolveBits(cast<BitsInit>(V));
    case Init::Kind::List:
      return resolveList(cast<ListInit>(V));
    case Init::Kind::Dag:
      return resolveDag(cast<DagInit>(V));
    case Init::Kind::Field:
      return resolveFieldAccess(cast<FieldInit>(V));
    case Init::Kind::VarBit:
      return selectBit(resolve(V->getBitVar()), V->getBitNum());
    case Init::Kind::VarListElement: {
      const auto* Ref = cast<VarListElementInit>(V);
      const Init* Element = resolveListElementReference(Ref->getVariable(), Ref->getElementNum());
      return Element ? Element : V;
    }
    default:
      if (const BinOpInit* Link = asChainLink(V))
        return resolveChain(Link);
      return resolveOperator(cast<OpInit>(V));
  }
}

const RecordVal* Resolver::findField(const VarInit* Var) const {
  if (RV) {
    for (const RecordVal& Field : Bound)
      if (Field.getNameInit() == Var->getNameInit())
        return &Field;
    return nullptr;
  }
  const RecordVal* Field = R.getValue(Var->getNameInit());
  return Field && !isa<UnsetInit>(Field->getValue()) ? Field : nullptr;
}

const Init* Resolver::resolveVariable(const VarInit* Var) const {
  const RecordVal* Field = findField(Var);
  return Field ? Field->getValue() : Var;
}

const Init* Resolver::resolveBits(const BitsInit* Bits) {
  // An instruction word has dozens of bits whose references stay, so the copy waits for a change.
  const ArrayRef<const Init*> OldBits = Bits->getBits();
  SmallVector<const Init*, 64> NewBits;
  const Init* Var = nullptr;
  const Init* NewVar = nullptr;
  // An encoding keeps its references to operand fields, whose bits are all unset.
  const BitsInit* KeptFor = nullptr;
  for (size_t Index = 0; Index != OldBits.size(); ++Index) {
    const Init* Bit = OldBits[Index];
    if (!Bit->dependsOn(Replaced))
      continue;
    const auto* Ref = dyn_cast<VarBitInit>(Bit);
    if (const Init* BitVar = Ref ? Ref->getBitVar() : Bit; BitVar != Var) {
      Var = BitVar;
      NewVar = settle(Var);
      KeptFor = RV ? nullptr : dyn_cast<BitsInit>(NewVar);
      if (KeptFor &&
          !std::ranges::all_of(KeptFor->getBits(), [](const Init* B) { return isa<UnsetInit>(B); }))
        KeptFor = nullptr;
    }
    const unsigned BitNum = Ref ? Ref->getBitNum() : 0;
    if (KeptFor && BitNum < KeptFor->getNumBits()) {
      // The bits that follow from the same field stay as well.
      while (Index + 1 != OldBits.size()) {
        const auto* Next = dyn_cast<VarBitInit>(OldBits[Index + 1]);
        if (!Next || Next->getBitVar() != Var || Next->getBitNum() >= KeptFor->getNumBits())
          break;
        ++Index;
      }
      continue;
    }
    if (NewVar == Var)
      continue;
    const Init* NewBit = selectBit(NewVar, BitNum);
    if ((!RV && isa<UnsetInit>(NewBit)) || NewBit == Bit)
      continue;
    if (NewBits.empty())
      NewBits.assign(OldBits.begin(), OldBits.end());
    NewBits[Index] = NewBit;
  }
  return NewBits.empty() ? Bits : BitsInit::get(NewBits);
}

const Init* Resolver::resolveList(const ListInit* List) {
  InitVector Elements;
  for (const Init* Element : *List)
    Elements.push_back(settle(Element));
  return List->getValues() == Elements ? List : ListInit::get(Elements, List->getElementType());
}

const Init* Resolver::resolveDag(const DagInit* Dag) {
  InitVector Args;
  for (const Init* Arg : Dag->getArgs())
    Args.push_back(resolve(Arg));
  const Init* Operator = resolve(Dag->getOperator());
  if (Operator == Dag->getOperator() && Dag->getArgs() == Args)
    return Dag;
  return DagInit::get(Operator, Dag->getNameInit(), Args, Dag->getArgNames());
}

/// The inner value is resolved first, so that `a.b.c` reaches as far as `a.b` does. A value of
/// another def that reads that def's fields is left there, since here they are other fields. Only
/// the substitution of one field rewrites an access that finds nothing complete yet: a finished def
/// keeps it.
const Init* Resolver::resolveFieldAccess(const FieldInit* Access) {
  const Init* Rec = resolve(Access->getRecord());
  const Record* Def = getDefOf(Rec);
  if (const RecordVal* Field = Def ? Def->getValue(Access->getFieldNameInit()) : nullptr;
      Field && (Def == &R || !readsFieldOf(Field->getValue(), *Def))) {
    const Init* Value = resolve(Field->getValue());
    if (Value->isComplete())
      return Value;
  }
  return rebuildAccess(Access, Rec);
}

const Init* Resolver::rebuildAccess(const FieldInit* Access, const Init* Rec) const {
  if (!RV || Rec == Access->getRecord() || !Rec->getFieldType(Access->getFieldName()))
    return Access;
  return FieldInit::get(Rec, Access->getFieldName());
}

const Record* Resolver::getDefOf(const Init* Rec) const {
  for (size_t NumFollowed = 0; const auto* Var = dyn_cast<VarInit>(Rec); ++NumFollowed) {
    const RecordVal* Field = isa<RecordRecTy>(Var->getType()) ? findField(Var) : nullptr;
    if (!Field)
      return nullptr;
    if (NumFollowed == R.getValues().size())
      failOnCycle();
    Rec = Field->getValue();
  }
  return getDefOrNull(Rec);
}

const Init* Resolver::resolveOperator(const OpInit* Op) {
  SmallVector<const Init*, 3> Operands = {resolve(Op->getOperand(0))};

  // The branch that is not taken stays untouched: it may well be in error.
  const auto* Choice = dyn_cast<TernOpInit>(Op);
  if (Choice && Choice->getOpcode() == TernOpInit::If && Operands[0] != Choice->getLHS())
    if (const std::optional<int64_t> Condition = Operands[0]->getAsInteger())
      return resolve(*Condition != 0 ? Choice->getMHS() : Choice->getRHS());

  for (const Init* Operand : Op->getOperands().slice(1))
    Operands.push_back(resolve(Operand));
  const Init* Folded = Op->tryFold(Operands, getContext());
  return Folded ? Folded : Op->clone(Operands);
}

/// A chain of pastes or of list joins nests as deep as it is long, so it is walked in a loop.
const Init* Resolver::resolveChain(const BinOpInit* Op) {
  SmallVector<const BinOpInit*, 8> Links = {Op};
  // A tail that has been met before counts as one piece, so that its result is used again.
  for (const BinOpInit* Next; (Next = getNextLink(Links.back())) && !Results.count(Next);)
    Links.push_back(Next);

  InitVector Pieces;
  bool Changed = false;
  const auto AddPiece = [&](const Init* Piece) {
    Pieces.push_back(resolve(Piece));
    Changed |= Pieces.back() != Piece;
  };
  for (const BinOpInit* Link : Links)
    AddPiece(Link->getLHS());
  AddPiece(Links.back()->getRHS());

  // Only the last link can fold without a change: the others have an operator on their right.
  const BinOpInit* Last = Links.back();
  if (!Changed &&
      !(isFoldableOperand(Last, Last->getLHS()) && isFoldableOperand(Last, Last->getRHS())))
    return Op;
  if (Op->getOpcode() == BinOpInit::StrConcat)
    return concatenateStrings(Pieces);
  return joinLists(Links, Pieces);
}

const Init* Resolver::resolveListElementReference(const TypedInit* List, unsigned Index) {
  if (const auto* Literal = dyn_cast<ListInit>(List))
    return getElementOfLiteral(Literal, Index);
  if (const auto* Var = dyn_cast<VarInit>(List))
    return getElementOfVariable(Var, Index);
  if (const auto* Op = dyn_cast<OpInit>(List))
    return getElementOfOperator(Op, Index);
  if (const auto* Access = dyn_cast<FieldInit>(List))
    return getElementOfAccess(Access, Index);

  const NestingGuard Guard(R.getLoc());
  const auto* Outer = cast<VarListElementInit>(List);
  const Init* Inner = resolveListElementReference(Outer->getVariable(), Outer->getElementNum());
  return isa<TypedInit>(Inner) ? resolve(selectElement(Inner, Index)) : Inner;
}

const Init* Resolver::getElementOfLiteral(const ListInit* List, unsigned Index) const {
  if (Index >= List->size())
    return nullptr;
  const Init* Element = List->getElement(Index);
  return RV || !isa<UnsetInit>(Element) ? Element : nullptr;
}

const Init* Resolver::getElementOfVariable(const VarInit* Var, unsigned Index) const {
  const RecordVal* Field = findField(Var);
  if (!Field || R.isTemplateArg(Var->getNameInit()) || !isa<TypedInit>(Field->getValue()))
    return nullptr;
  if (const auto* Literal = dyn_cast<ListInit>(Field->getValue()))
    return getElementOfLiteral(Literal, Index);
  return selectElement(Field->getValue(), Index);
}

/// An element of another def is taken only when it reads no field there, and is then resolved
/// like the value of a field. One that cannot be told yet is rebuilt over the access, as the access
/// itself would be.
const Init* Resolver::getElementOfAccess(const FieldInit* Access, unsigned Index) {
  const Init* Rec = resolve(Access->getRecord());
  const Record* Def = getDefOf(Rec);
  const RecordVal* Field = Def ? Def->getValue(Access->getFieldNameInit()) : nullptr;
  if (const auto* Literal = Field ? dyn_cast<ListInit>(Field->getValue()) : nullptr)
    if (const Init* Element = getElementOfLiteral(Literal, Index)) {
      if (Def == &R)
        return Element;
      if (!readsFieldOf(Element, *Def))
        return resolve(Element);
    }
  const Init* Rebuilt = rebuildAccess(Access, Rec);
  return Rebuilt == Access ? nullptr : selectElement(Rebuilt, Index);
}

const Init* Resolver::getElementOfOperator(const OpInit* Op, unsigned Index) {
  const Init* List = settle(Op, [this](const Init* V) {
    if (isa<OpInit>(V))
      V = resolve(V);
    return isa<OpInit>(V) ? cast<OpInit>(V)->Fold(getContext()) : V;
  });
  if (!isa<TypedInit>(List))
    return nullptr;
  if (isa<OpInit>(List))
    return List == Op ? nullptr : selectElement(List, Index);
  return resolve(selectElement(List, Index));
}

template <typename StepFn>
const Init* Resolver::settle(const Init* V, StepFn Step) {
  for (size_t Round = 0; Round != getMaxRounds(); ++Round) {
    const Init* Next = Step(V);
    if (Next == V || Next->isConstant() || substitutionRepeats(V))
      return Next;
    V = Next;
  }
  failOnCycle();
}

const Init* Resolver::settle(const Init* V) {
  return settle(V, [this](const Init* Current) { return resolve(Current); });
}

/// A cycle need not bring a value back: `a = !add(a, 1)` grows for ever. But each round follows
/// every reference one link further, a link being a field or a list element, so a chain that
/// outlasts all links has come round. The rest is room for `!cast`, which first waits for a name.
size_t Resolver::getMaxRounds() const {
  return 2 * (R.getValues().size() + NumElementReferences) + 4096;
}

/// Whether resolving `V` has brought in a new reference to `RV`. That one means another variable of
/// the same name: `defm NAME#y` binds the inner NAME to an expression over the outer one.
bool Resolver::substitutionRepeats(const Init* V) {
  if (!RV || RV->getValue()->isConstant() || isa<VarInit>(RV->getValue()))
    return false;
  if (!RVMentionsItself)
    RVMentionsItself = mentions(RV->getValue(), *RV);
  return *RVMentionsItself && mentions(V, *RV);
}

/// Inlined: a bits value selects every bit of a reference one by one.
[[gnu::always_inline]] inline const Init* Resolver::selectBit(const Init* V, unsigned Bit) const {
  // Bits values and numbers come first: they replace nearly every bit reference.
  if (const auto* Literal = dyn_cast<BitsInit>(V); Literal && Bit < Literal->getNumBits())
    return Literal->getBit(Bit);
  if (!isa<IntInit>(V) && !V->hasBits())
    fail("Cannot select a bit of '" + V->getAsString() + "'");
  return V->getBit(Bit);
}

const Init* Resolver::selectElement(const Init* V, unsigned Index) const {
  const auto* List = cast<TypedInit>(V);
  if (!isa<ListRecTy>(List->getType()))
    fail("Cannot select an element of '" + V->getAsString() + "'");
  return VarListElementInit::get(List, Index);
}

/// A bit of an integer as `getBit` takes it, with the sign beyond the width: an instruction's
/// number fills its word.
const BitInit* bitOfInteger(const IntInit* Int, unsigned Bit) {
  return BitInit::get((Int->getValue() >> std::min(Bit, 63u)) & 1);
}

/// As the resolver selects a bit, but null where it would report that none can be selected.
const Init* selectBitOrNull(const Init* V, unsigned Bit) {
  if (const auto* Literal = dyn_cast<BitsInit>(V); Literal && Bit < Literal->getNumBits())
    return Literal->getBit(Bit);
  if (const auto* Int = dyn_cast<IntInit>(V))
    return bitOfInteger(Int, Bit);
  if (!V->hasBits())
    return nullptr;
  return V->getBit(Bit);
}

/// Puts constant values in the place of the references to some fields, in a value made only of
/// literals, references, bits, lists and dags. There resolving against those fields comes down to
/// this, without the resolver's guards against cycles and deep nesting, which such a value cannot
/// need but for the depth. Wherever the resolver could tell more, or would stop the program, this
/// gives up and leaves the value to it.
class Substituter {
public:
  explicit Substituter(ArrayRef<RecordVal> Fields) : Fields(Fields) {}

  /// Null where it gives up.
  const Init* substitute(const Init* V, unsigned Depth);

private:
  /// Deeper values are left to the resolver, which knows how deep the stack may go.
  static constexpr unsigned MaxDepth = 64;

  /// The value of the field that `Var` names, if it is one of those replaced.
  const Init* findValue(const Init* Var) const {
    const auto* Ref = cast<VarInit>(Var);
    for (const RecordVal& Field : Fields)
      if (Field.getNameInit() == Ref->getNameInit())
        return Field.getValue();
    return nullptr;
  }
  const Init* substituteBits(const BitsInit* Bits);
  const Init* substituteList(const ListInit* List, unsigned Depth);
  const Init* substituteDag(const DagInit* Dag, unsigned Depth);

  ArrayRef<RecordVal> Fields;
};

const Init* Substituter::substitute(const Init* V, unsigned Depth) {
  if (V->isConstant())
    return V;
  if (Depth == MaxDepth)
    return nullptr;
  switch (V->getKind()) {
    case Init::Kind::Var: {
      const Init* Value = findValue(V);
      return Value ? Value : V;
    }
    case Init::Kind::VarBit: {
      const Init* Var = V->getBitVar();
      if (!isa<VarInit>(Var))
        return nullptr;
      const Init* Value = findValue(Var);
      return Value ? selectBitOrNull(Value, V->getBitNum()) : V;
    }
    case Init::Kind::Bits:
      return substituteBits(cast<BitsInit>(V));
    case Init::Kind::List:
      return substituteList(cast<ListInit>(V), Depth);
    case Init::Kind::Dag:
      return substituteDag(cast<DagInit>(V), Depth);
    default:
      return nullptr;
  }
}

/// As the resolver does it given one field: a bit takes the new value's bit wherever that differs.
const Init* Substituter::substituteBits(const BitsInit* Bits) {
  const ArrayRef<const Init*> OldBits = Bits->getBits();
  SmallVector<const Init*, 64> NewBits;
  const Init* Var = nullptr;
  const Init* NewVar = nullptr;
  for (size_t Index = 0; Index != OldBits.size(); ++Index) {
    const Init* Bit = OldBits[Index];
    if (Bit->isConstant())
      continue;
    const auto* Ref = dyn_cast<VarBitInit>(Bit);
    if (const Init* BitVar = Ref ? Ref->getBitVar() : Bit; BitVar != Var) {
      if (!isa<VarInit>(BitVar))
        return nullptr;
      Var = BitVar;
      const Init* Value = findValue(Var);
      NewVar = Value ? Value : Var;
    }
    if (NewVar == Var)
      continue;
    const Init* NewBit = selectBitOrNull(NewVar, Ref ? Ref->getBitNum() : 0);
    if (!NewBit)
      return nullptr;
    if (NewBit == Bit)
      continue;
    if (NewBits.empty())
      NewBits.assign(OldBits.begin(), OldBits.end());
    NewBits[Index] = NewBit;
  }
  return NewBits.empty() ? Bits : BitsInit::get(NewBits);
}

/// The resolver settles each element; with constant values one step settles it.
const Init* Substituter::substituteList(const ListInit* List, unsigned Depth) {
  InitVector Elements;
  for (const Init* Element : *List) {
    Elements.push_back(substitute(Element, Depth + 1));
    if (!Elements.back())
      return nullptr;
  }
  return List->getValues() == Elements ? List : ListInit::get(Elements, List->getElementType());
}

const Init* Substituter::substituteDag(const DagInit* Dag, unsigned Depth) {
  InitVector Args;
  for (const Init* Arg : Dag->getArgs()) {
    Args.push_back(substitute(Arg, Depth + 1));
    if (!Args.back())
      return nullptr;
  }
  const Init* Operator = substitute(Dag->getOperator(), Depth + 1);
  if (!Operator)
    return nullptr;
  if (Operator == Dag->getOperator() && Dag->getArgs() == Args)
    return Dag;
  return DagInit::get(Operator, Dag->getNameInit(), Args, Dag->getArgNames());
}

} // namespace

const Init* Init::resolveReferences(const Record& R, const RecordVal* RV, StringRef Owner) const {
  return Resolver(R, RV, Owner).resolve(this);
}

const Init* Init::resolveReferencesTo(const Record& R, ArrayRef<RecordVal> Fields,
                                      StringRef Owner) const {
  if (Fields.empty())
    return this;
  return Resolver(R, Fields, Owner).resolve(this);
}

const Init* substituteConstants(const Init* V, ArrayRef<RecordVal> Fields) {
  if (V->getDependencies() == AllFields)
    return nullptr;
  return Fields.empty() ? V : Substituter(Fields).substitute(V, 0);
}

const Init* substituteBits(const BitsInit* Bits, ArrayRef<BitSubstitution> Holes,
                           ArrayRef<RecordVal> Fields) {
  SmallVector<const Init*, 64> NewBits;
  for (const BitSubstitution& Hole : Holes) {
    // Most words take their bits from integers, which need no call.
    const Init* Value = Fields[Hole.Field].getValue();
    const auto* Int = dyn_cast<IntInit>(Value);
    const Init* NewBit = Int ? bitOfInteger(Int, Hole.BitNum) : selectBitOrNull(Value, Hole.BitNum);
    if (!NewBit)
      return nullptr;
    if (NewBit == Bits->getBit(Hole.Bit))
      continue;
    if (NewBits.empty())
      NewBits.assign(Bits->getBits().begin(), Bits->getBits().end());
    NewBits[Hole.Bit] = NewBit;
  }
  return NewBits.empty() ? Bits : BitsInit::get(NewBits);
}

} // namespace vorn
