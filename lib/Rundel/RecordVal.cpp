// Fields, and the index by which a record finds them.

#include "vorn/Rundel/Record/RecordVal.h"

#include "vorn/ADT/DenseMap.h"
#include "vorn/Support/raw_ostream.h"

#include <bit>
#include <cassert>
#include <utility>

namespace vorn {

RecordVal::RecordVal(const Init* Name, const RecTy* Type, bool FieldPrefix)
    : NameAndFlags(reinterpret_cast<uintptr_t>(cast<StringInit>(Name)) |
                   (FieldPrefix ? FieldPrefixFlag : 0)),
      Type(Type),
      Value(UnsetInit::get()->convertInitializerTo(Type)) {
  static_assert(alignof(StringInit) > (FieldPrefixFlag | NoValueFlag));
}

RecordVal::RecordVal(StringRef Name, const RecTy* Type, bool FieldPrefix)
    : RecordVal(StringInit::get(Name), Type, FieldPrefix) {}

bool RecordVal::setValue(const Init* V) {
  if (const Init* Converted = V ? V->convertInitializerTo(Type) : nullptr) {
    setValueUnconverted(Converted);
    return false;
  }
  Value = UnsetInit::get()->convertInitializerTo(Type);
  NameAndFlags |= NoValueFlag;
  return V != nullptr;
}

void RecordVal::setValueUnconverted(const Init* V) {
  Value = V;
  NameAndFlags &= ~NoValueFlag;
}

void RecordVal::appendTo(std::string& Text) const {
  if (hasFieldPrefix())
    Text += "field ";
  Text += Type->getAsString();
  Text += ' ';
  Text += getName();
  if (hasValue()) {
    Text += " = ";
    Value->appendTo(Text);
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

  /// By the name of a field, the index of the other fields, if a table has needed it.
  DenseMap<const Init*, std::shared_ptr<NameIndex>> Without;
};

/// The slot that holds the field of that name, or else the free one where it belongs.
size_t FieldTable::findSlot(const Init* Name) const {
  constexpr uint64_t GoldenRatio = 0x9E3779B97F4A7C15;
  const std::vector<uint32_t>& Slots = Index->Slots;
  const size_t Mask = Slots.size() - 1;
  size_t Slot = (reinterpret_cast<uintptr_t>(Name) * GoldenRatio >> 32) & Mask;
  while (Slots[Slot] != 0 && Fields[Slots[Slot] - 1].getNameInit() != Name)
    Slot = (Slot + 1) & Mask;
  return Slot;
}

void FieldTable::rebuildIndex() {
  Index = std::make_shared<NameIndex>();
  Index->Slots.assign(std::bit_ceil(2 * Fields.size()), 0);
  for (uint32_t I = 0; I != Fields.size(); ++I)
    Index->Slots[findSlot(Fields[I].getNameInit())] = I + 1;
}

const RecordVal* FieldTable::find(const Init* Name) const {
  if (Fields.empty())
    return nullptr;
  const uint32_t Position = Index->Slots[findSlot(Name)];
  return Position != 0 ? &Fields[Position - 1] : nullptr;
}

RecordVal* FieldTable::find(const Init* Name) {
  return const_cast<RecordVal*>(std::as_const(*this).find(Name));
}

void FieldTable::insertBeforeLast(RecordVal Field) {
  assert(!find(Field.getNameInit()) && "Value already added!");
  // A def adds only a few fields to those of its class; doubling would waste much.
  if (Fields.size() == Fields.capacity())
    Fields.reserve(Fields.size() + Fields.size() / 8 + 4);

  if (Fields.empty() || Index->Slots.size() < 2 * (Fields.size() + 1)) {
    Fields.insert(Fields.end() - !Fields.empty(), Field);
    rebuildIndex();
    return;
  }

  if (Index.use_count() != 1 || !Index->Without.empty())
    Index = std::make_shared<NameIndex>(NameIndex{Index->Slots, {}});
  ++Index->Slots[findSlot(Fields.back().getNameInit())];
  Fields.insert(Fields.end() - 1, Field);
  Index->Slots[findSlot(Field.getNameInit())] = Fields.size() - 1;
}

void FieldTable::erase(const Init* Name) {
  const RecordVal* Field = find(Name);
  assert(Field && "Cannot remove an entry that does not exist!");
  Fields.erase(Fields.begin() + (Field - Fields.data()));

  const std::shared_ptr<NameIndex> Old = std::move(Index);
  Index = Old->Without.lookup(Name);
  if (Index)
    return;
  rebuildIndex();
  // Keeping an index for each of thousands of template arguments would take quadratic memory.
  constexpr size_t MaxFieldsToRemember = 1024;
  if (Fields.size() <= MaxFieldsToRemember)
    Old->Without[Name] = Index;
}

} // namespace vorn
