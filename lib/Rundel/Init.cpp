// The factories of the values, each of which makes one object for one content.

#include "vorn/Rundel/Record/Init.h"

#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/Hashing.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

namespace vorn {
namespace {

/// The value that a map holds under `Key`, made from `Args` if there is none yet. The constructor
/// of T must not add to that map, which could move the entry that waits for it.
template <typename T, typename MapT, typename KeyT, typename... ArgTypes>
const T* getOrCreate(MapT& Values, const KeyT& Key, ArgTypes... Args) {
  const T*& Value = Values[Key];
  if (!Value)
    Value = Pool::create<T>(Args...);
  return Value;
}

/// The value of a kind that is made of two parts.
template <typename T, typename FirstT, typename SecondT>
const T* getByParts(FirstT First, SecondT Second) {
  static DenseMap<std::pair<FirstT, SecondT>, const T*> ThePool;
  return getOrCreate<T>(ThePool, std::pair(First, Second), First, Second);
}

/// Accumulates the hash of a value's parts. The parts are themselves unique values, types and
/// names, so their addresses tell them apart; each is mixed in with a multiplication, and `get`
/// spreads the high bits, where the differences gather, over the low ones that pick a slot.
class PartsHash {
public:
  PartsHash& add(uint64_t Word) {
    State = (State ^ Word) * 0x9ddfea08eb382d69;
    return *this;
  }
  PartsHash& add(const void* Part) { return add(reinterpret_cast<uintptr_t>(Part)); }
  template <typename T>
  PartsHash& add(ArrayRef<T*> Parts) {
    add(Parts.size());
    for (const T* Part : Parts)
      add(Part);
    return *this;
  }

  uint32_t get() const { return static_cast<uint32_t>(scrambleBits(State)); }

private:
  uint64_t State = 0;
};

/// The values of one kind, found by their contents: the text of a string, the parts of a value made
/// of others. A flat table keeps each value's hash beside it, so that a search compares the
/// contents of values of the same hash only, and growing visits no value. Nothing walks it, so the
/// order of its slots shows nowhere.
template <typename T>
class ValueSet {
public:
  /// The value of that hash that `IsWanted` accepts, made by `Create` if there is none yet.
  /// `Create` must not add to this set.
  const T* get(uint32_t Hash, auto IsWanted, auto Create) {
    if (4 * (NumValues + 1) > 3 * Slots.size())
      grow();
    Slot& Found = Slots[findSlot(Hash, IsWanted)];
    if (!Found.Value) {
      ++NumValues;
      Found = {Create(), Hash};
    }
    return Found.Value;
  }

  /// The value of that hash that `IsWanted` accepts, or null.
  const T* find(uint32_t Hash, auto IsWanted) const {
    return Slots[findSlot(Hash, IsWanted)].Value;
  }

private:
  struct Slot {
    const T* Value = nullptr;
    uint32_t Hash = 0;
  };

  /// The slot of the value of that hash that `IsWanted` accepts, or else the free one where it
  /// would go.
  size_t findSlot(uint32_t Hash, auto IsWanted) const {
    const size_t Mask = Slots.size() - 1;
    size_t Index = Hash & Mask;
    while (Slots[Index].Value && (Slots[Index].Hash != Hash || !IsWanted(*Slots[Index].Value)))
      Index = (Index + 1) & Mask;
    return Index;
  }

  void grow() {
    std::vector<Slot> Old = std::exchange(Slots, std::vector<Slot>(2 * Slots.size()));
    const size_t Mask = Slots.size() - 1;
    for (const Slot& Entry : Old) {
      if (!Entry.Value)
        continue;
      size_t Index = Entry.Hash & Mask;
      while (Slots[Index].Value)
        Index = (Index + 1) & Mask;
      Slots[Index] = Entry;
    }
  }

  std::vector<Slot> Slots = std::vector<Slot>(64);
  size_t NumValues = 0;
};

/// The string values by text. Names, texts and code pass through it by the hundred thousand, so
/// each text is hashed once, with the hash that the value keeps anyway. Never destroyed: the values
/// live to the end of the run.
ValueSet<StringInit>& getStringPool() {
  static auto& ThePool = *Pool::create<ValueSet<StringInit>>();
  return ThePool;
}

FieldMask joinDependencies(ArrayRef<const Init*> Values) {
  FieldMask Fields = NoFields;
  for (const Init* V : Values)
    Fields |= V->getDependencies();
  return Fields;
}

} // namespace

bool Init::isComplete() const {
  if (const auto* Bits = dyn_cast<BitsInit>(this))
    return std::ranges::all_of(Bits->getBits(), &Init::isComplete);
  return !isa<UnsetInit, TernOpInit>(this);
}

const UnsetInit* UnsetInit::get() {
  static constexpr UnsetInit TheInit;
  return &TheInit;
}

BitsInit::BitsInit(ArrayRef<const Init*> Bits, FieldMask Dependencies)
    : TypedInit(Kind::Bits, Dependencies, BitsRecTy::get(Bits.size())), Bits(Pool::copy(Bits)) {}

const BitsInit* BitsInit::get(ArrayRef<const Init*> Bits) {
  static ValueSet<BitsInit> ThePool;
  // Nearly every bits value asked for is new, so one walk over the bits serves both the search and
  // the making of the value.
  PartsHash Hash;
  Hash.add(Bits.size());
  FieldMask Dependencies = NoFields;
  for (const Init* Bit : Bits) {
    Hash.add(Bit);
    Dependencies |= Bit->getDependencies();
  }
  return ThePool.get(
      Hash.get(), [&](const BitsInit& Known) { return Known.Bits == Bits; },
      [&] { return Pool::create<BitsInit>(Bits, Dependencies); });
}

const IntInit* IntInit::get(int64_t Value) {
  static DenseMap<int64_t, const IntInit*> ThePool;
  return getOrCreate<IntInit>(ThePool, Value, Value);
}

const StringInit* StringInit::get(StringRef Text) {
  const uint32_t Hash = hash(Text);
  return getStringPool().get(
      Hash, [Text](const StringInit& Value) { return Value.getValue() == Text; },
      [Text, Hash] { return Pool::create<StringInit>(Text, Hash); });
}

const StringInit* StringInit::find(StringRef Text) {
  return getStringPool().find(hash(Text),
                              [Text](const StringInit& Value) { return Value.getValue() == Text; });
}

ListInit::ListInit(ArrayRef<const Init*> Elements, const RecTy* ElementType)
    : TypedInit(Kind::List, joinDependencies(Elements), ElementType->getListTy()),
      Elements(Pool::copy(Elements)) {}

const ListInit* ListInit::get(ArrayRef<const Init*> Elements, const RecTy* ElementType) {
  static ValueSet<ListInit> ThePool;
  return ThePool.get(
      PartsHash().add(ElementType).add(Elements).get(),
      [&](const ListInit& Known) {
        return Known.getElementType() == ElementType && Known.Elements == Elements;
      },
      [&] { return Pool::create<ListInit>(Elements, ElementType); });
}

Record* ListInit::getElementAsRecord(unsigned Index) const {
  Record* Def = getDefOrNull(getElement(Index));
  if (!Def)
    PrintFatalError("Expected record in list!");
  return Def;
}

const DefInit* DefInit::get(const Record* R) { return R->getDefInit(); }

DagInit::DagInit(const Init* Operator, const StringInit* Name, ArrayRef<const Init*> Args,
                 ArrayRef<const StringInit*> ArgNames)
    : TypedInit(Kind::Dag, Operator->getDependencies() | joinDependencies(Args), &DagRecTy::Shared),
      Operator(Operator),
      Name(Name),
      Args(Pool::copy(Args)),
      ArgNames(Pool::copy(ArgNames)) {}

const DagInit* DagInit::get(const Init* Operator, StringRef Name, ArrayRef<const Init*> Args,
                            ArrayRef<const StringInit*> ArgNames) {
  return get(Operator, StringInit::get(Name), Args, ArgNames);
}

const DagInit* DagInit::get(const Init* Operator, const StringInit* Name,
                            ArrayRef<const Init*> Args, ArrayRef<const StringInit*> ArgNames) {
  assert(Args.size() == ArgNames.size() && "every argument needs a name, if only an empty one");
  static ValueSet<DagInit> ThePool;
  return ThePool.get(
      PartsHash().add(Operator).add(Name).add(Args).add(ArgNames).get(),
      [&](const DagInit& Known) {
        return Known.Operator == Operator && Known.Name == Name && Known.Args == Args &&
               Known.ArgNames == ArgNames;
      },
      [&] { return Pool::create<DagInit>(Operator, Name, Args, ArgNames); });
}

const DagInit* DagInit::get(const Init* Operator, StringRef Name,
                            ArrayRef<std::pair<const Init*, std::string>> Args) {
  SmallVector<const Init*, 8> Values;
  SmallVector<const StringInit*, 8> Names;
  for (const auto& [Value, ArgName] : Args) {
    Values.push_back(Value);
    Names.push_back(StringInit::get(ArgName));
  }
  return get(Operator, Name, Values, Names);
}

const VarInit* VarInit::get(const Init* Name, const RecTy* Type) {
  return getByParts<VarInit>(cast<StringInit>(Name), Type);
}

const VarInit* VarInit::get(StringRef Name, const RecTy* Type) {
  return get(StringInit::get(Name), Type);
}

const VarBitInit* VarBitInit::get(const TypedInit* Var, unsigned Bit) {
  assert((isa<IntRecTy>(Var->getType()) || Bit < cast<BitsRecTy>(Var->getType())->getNumBits()) &&
         "the value has no such bit");
  return getByParts<VarBitInit>(Var, Bit);
}

const VarListElementInit* VarListElementInit::get(const TypedInit* List, unsigned Element) {
  return getByParts<VarListElementInit>(List, Element);
}

FieldInit::FieldInit(const Init* Rec, const StringInit* FieldName)
    : TypedInit(Kind::Field, AllFields, Rec->getFieldType(FieldName->getValue())),
      Rec(Rec),
      FieldName(FieldName) {
  assert(getType() && "the value has no such field");
}

const FieldInit* FieldInit::get(const Init* Rec, StringRef FieldName) {
  return getByParts<FieldInit>(Rec, StringInit::get(FieldName));
}

template <typename OpT>
const OpT* OpInit::getPooled(uint8_t Opcode, ArrayRef<const Init*> Operands, const RecTy* Type) {
  static ValueSet<OpT> ThePool;
  return ThePool.get(
      PartsHash().add(Opcode).add(Type).add(Operands).get(),
      [&](const OpT& Known) {
        return Known.Opcode == Opcode && Known.getType() == Type && Known.Operands == Operands;
      },
      [&] { return Pool::create<OpT>(Opcode, Pool::copy(Operands), Type); });
}

const OpInit* OpInit::clone(ArrayRef<const Init*> NewOperands) const {
  assert(NewOperands.size() == Operands.size() && "wrong number of operands");
  if (NewOperands == Operands)
    return this;
  if (isa<UnOpInit>(this))
    return getPooled<UnOpInit>(Opcode, NewOperands, getType());
  if (isa<BinOpInit>(this))
    return getPooled<BinOpInit>(Opcode, NewOperands, getType());
  return getPooled<TernOpInit>(Opcode, NewOperands, getType());
}

const UnOpInit* UnOpInit::get(UnaryOp Opcode, const Init* Operand, const RecTy* Type) {
  return getPooled<UnOpInit>(Opcode, Operand, Type);
}

const BinOpInit* BinOpInit::get(BinaryOp Opcode, const Init* LHS, const Init* RHS,
                                const RecTy* Type) {
  return getPooled<BinOpInit>(Opcode, {LHS, RHS}, Type);
}

const TernOpInit* TernOpInit::get(TernaryOp Opcode, const Init* LHS, const Init* MHS,
                                  const Init* RHS, const RecTy* Type) {
  return getPooled<TernOpInit>(Opcode, {LHS, MHS, RHS}, Type);
}

} // namespace vorn
