// Fields, and the index by which a record finds them.

#include "vorn/Rundel/Record/RecordVal.h"

#include "vorn/ADT/DenseMap.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <map>
#include <utility>

namespace vorn {

const RecordVal::Declaration* RecordVal::declare(const StringInit* Name, const RecTy* Type,
                                                 bool FieldPrefix) {
  static_assert(sizeof(RecordVal) == 2 * sizeof(void*));
  static_assert(alignof(Init) > NoValueFlag && alignof(RecTy) > 1);
  // Not a cache but the declarations themselves, which the fields of all records share. Keyed by
  // the name and the type, with the keyword in the type's lowest bit.
  using DeclarationMap = DenseMap<std::pair<const StringInit*, uintptr_t>, const Declaration*>;
  // Room from the start for what a small target declares, which would otherwise grow it four times.
  static DeclarationMap Known = [] {
    DeclarationMap Map;
    Map.reserve(512);
    return Map;
  }();
  const Declaration*& Decl =
      Known[{Name, reinterpret_cast<uintptr_t>(Type) | static_cast<uintptr_t>(FieldPrefix)}];
  if (!Decl) {
    const Init* Unset = UnsetInit::get()->convertInitializerTo(Type);
    assert(Unset && "Cannot create unset value for current type!");
    Decl = Pool::create<Declaration>(Declaration{Name, Type, Unset, FieldPrefix});
  }
  return Decl;
}

RecordVal::RecordVal(const Init* Name, const RecTy* Type, bool FieldPrefix)
    : Decl(declare(cast<StringInit>(Name), Type, FieldPrefix)),
      ValueAndFlag(reinterpret_cast<uintptr_t>(Decl->UnsetValue)) {}

RecordVal::RecordVal(StringRef Name, const RecTy* Type, bool FieldPrefix)
    : RecordVal(StringInit::get(Name), Type, FieldPrefix) {}

bool RecordVal::setValue(const Init* V) {
  if (const Init* Converted = V ? V->convertInitializerTo(getType()) : nullptr) {
    setValueUnconverted(Converted);
    return false;
  }
  ValueAndFlag = reinterpret_cast<uintptr_t>(Decl->UnsetValue) | NoValueFlag;
  return V != nullptr;
}

void RecordVal::appendTo(std::string& Text) const {
  if (hasFieldPrefix())
    Text += "field ";
  Text += getType()->getAsString();
  Text += ' ';
  Text += getName();
  if (hasValue()) {
    Text += " = ";
    getValue()->appendTo(Text);
  }
}

void RecordVal::print(raw_ostream& OS, bool Terminate) const {
  std::string Text;
  appendTo(Text);
  OS << Text << (Terminate ? ";\n" : "");
}

struct FieldTable::NameIndex {
  /// Open addressing, at most half full. A slot holds a field's position plus 1, or 0 when free.
  std::vector<uint32_t> Slots;

  /// For each field that some table has removed, the index that this left it with. Every instance
  /// of a class removes the same template arguments, and only the first has to build an index.
  std::map<const Init*, IndexRef> Without;

  /// The tables and the `Without` entries that hold it.
  uint32_t Uses = 0;
};

FieldTable::IndexRef::IndexRef(std::unique_ptr<NameIndex> New) : Index(New.release()) {
  ++Index->Uses;
}

FieldTable::IndexRef::IndexRef(const IndexRef& Other) : Index(Other.Index) {
  if (Index)
    ++Index->Uses;
}

FieldTable::IndexRef::~IndexRef() {
  if (Index && --Index->Uses == 0)
    delete Index;
}

bool FieldTable::IndexRef::isShared() const { return Index->Uses != 1; }

const RecordVal* FieldTable::findUnindexed(auto IsWanted) const {
  const auto Found = std::ranges::find_if(
      Fields, [&](const RecordVal& Field) { return IsWanted(Field.getNameInit()); });
  return Found != Fields.end() ? &*Found : nullptr;
}

/// The slot that holds the field with the wanted name, or else the free one where it belongs. Write
/// to it only while the index is this table's alone.
uint32_t& FieldTable::findSlot(uint32_t Hash, auto IsWanted) const {
  std::vector<uint32_t>& Slots = Index->Slots;
  const size_t Mask = Slots.size() - 1;
  size_t At = Hash & Mask;
  while (Slots[At] != 0 && !IsWanted(getField(Slots[At])->getNameInit()))
    At = (At + 1) & Mask;
  return Slots[At];
}

uint32_t& FieldTable::findSlot(const StringInit* Name) const {
  return findSlot(Name->getHash(), [&](const StringInit* Other) { return Other == Name; });
}

void FieldTable::rebuildIndex() {
  Index = IndexRef(std::make_unique<NameIndex>());
  Index->Slots.assign(std::bit_ceil(2 * Fields.size()), 0);
  for (uint32_t I = 0; I != Fields.size(); ++I)
    findSlot(Fields[I].getNameInit()) = I + 1;
}

/// Makes the index safe to change. `Without` holds only for the present fields, so it stays behind.
void FieldTable::unshareIndex() {
  if (Index.isShared() || !Index->Without.empty())
    Index = IndexRef(std::make_unique<NameIndex>(NameIndex{Index->Slots, {}}));
}

const RecordVal* FieldTable::find(const Init* Name) const {
  const auto* Text = dyn_cast<StringInit>(Name);
  return Text ? find(Text) : nullptr;
}

const RecordVal* FieldTable::find(const StringInit* Name) const {
  if (!Index)
    return findUnindexed([&](const StringInit* Other) { return Other == Name; });
  return getField(findSlot(Name));
}

const RecordVal* FieldTable::find(StringRef Name) const {
  const uint32_t Hash = StringInit::hash(Name);
  const auto IsWanted = [&](const StringInit* Other) {
    return Other->getHash() == Hash && Name == Other->getValue();
  };
  return Index ? getField(findSlot(Hash, IsWanted)) : findUnindexed(IsWanted);
}

RecordVal* FieldTable::find(const Init* Name) {
  return const_cast<RecordVal*>(std::as_const(*this).find(Name));
}

RecordVal* FieldTable::find(StringRef Name) {
  return const_cast<RecordVal*>(std::as_const(*this).find(Name));
}

void FieldTable::insertBeforeLast(RecordVal Field) {
  assert(!std::as_const(*this).find(Field.getNameInit()) && "Value already added!");
  // A def adds only a few fields to those of its class; doubling would waste much.
  if (Fields.size() == Fields.capacity())
    Fields.reserve(Fields.size() + Fields.size() / 8 + 4);

  // Every record starts with the field NAME alone, and most then take over all fields of a class
  // with their index, so a lone field goes without one. A table emptied by removals drops the index
  // of its last field, which would hide the new one.
  if (Fields.empty()) {
    Fields.push_back(Field);
    Index = IndexRef();
    return;
  }
  const bool IndexHasRoom = Index && 2 * (Fields.size() + 1) <= Index->Slots.size();
  if (!IndexHasRoom) {
    Fields.insert(Fields.end() - 1, Field);
    rebuildIndex();
    return;
  }

  unshareIndex();
  // The last field moves up by one. Its slot can be found only while it has not moved yet.
  ++findSlot(Fields.back().getNameInit());
  Fields.insert(Fields.end() - 1, Field);
  findSlot(Field.getNameInit()) = Fields.size() - 1;
}

void FieldTable::erase(const Init* Name) {
  const RecordVal* Field = find(Name);
  assert(Field && "Cannot remove an entry that does not exist!");
  Fields.erase(Fields.begin() + (Field - Fields.data()));
  if (!Index)
    return;

  const IndexRef Old = std::move(Index);
  if (const auto Known = Old->Without.find(Name); Known != Old->Without.end()) {
    Index = Known->second;
    return;
  }
  rebuildIndex();
  // Keeping an index for each of thousands of template arguments would take quadratic memory.
  constexpr size_t MaxFieldsToRemember = 1024;
  if (Fields.size() <= MaxFieldsToRemember)
    Old->Without[Name] = Index;
}

const FieldTable::IndexRef* FieldTable::findIndexWithout(ArrayRef<const Init*> Names) const {
  const IndexRef* Through = &Index;
  for (const Init* Name : Names) {
    if (!*Through)
      return nullptr;
    const auto Known = (*Through)->Without.find(Name);
    if (Known == (*Through)->Without.end())
      return nullptr;
    Through = &Known->second;
  }
  return Through;
}

void FieldTable::erase(ArrayRef<const Init*> Names, ArrayRef<uint32_t> Positions) {
  assert(Names.size() == Positions.size() && "a position for each name");
  // All instances of a class remove the same arguments in the same order. After the first, each
  // index on the way is known, and the fields left close up with one move per gap.
  const IndexRef* After = findIndexWithout(Names);
  if (Names.empty() || !After || !*After || !std::ranges::is_sorted(Positions)) {
    for (const Init* Name : Names)
      erase(Name);
    return;
  }

  RecordVal* const Begin = Fields.data();
  RecordVal* Out = Begin + Positions.front();
  for (size_t I = 0; I != Positions.size(); ++I) {
    assert(Begin[Positions[I]].getNameInit() == Names[I] && "not the field to remove");
    const size_t End = I + 1 != Positions.size() ? Positions[I + 1] : Fields.size();
    const size_t Count = End - Positions[I] - 1;
    std::memmove(static_cast<void*>(Out), Begin + Positions[I] + 1, Count * sizeof(RecordVal));
    Out += Count;
  }
  Fields.erase(Fields.begin() + (Out - Begin), Fields.end());
  Index = *After;
}

} // namespace vorn
