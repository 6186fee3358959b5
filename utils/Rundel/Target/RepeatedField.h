// A field that is read from every record of a kind, such as every instruction.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record.h"

#include <string>

namespace vorn {

/// Reads one field of many records. Records of one kind take their fields from the same classes in
/// the same order, so a field nearly always sits where it sat in the record read before: that place
/// is tried first, and the record's index only when it holds another field. That saves about one
/// in sixty of the instructions of each action that reads all instructions.
///
/// Each query answers as the record's own query of that name would. Where that one would report a
/// missing field or a value of another kind, the record's query is made, so that it reports it.
class RepeatedField {
public:
  constexpr explicit RepeatedField(StringRef Name) : Key(Name) {}

  const FieldKey& getKey() const { return Key; }

  /// The field of the record, or null, like `Record::getValue`.
  const RecordVal* find(const Record* R) const {
    const ArrayRef<RecordVal> Fields = R->getValues();
    if (Place < Fields.size() && Fields[Place].getNameInit() == Key.getName())
      return &Fields[Place];
    const RecordVal* Field = R->getValue(Key);
    if (Field)
      Place = Field - Fields.data();
    return Field;
  }

  bool getBit(const Record* R) const {
    const auto* Bit = getAs<BitInit>(R);
    return Bit ? Bit->getValue() : R->getValueAsBit(Key);
  }

  /// Like `Record::getValueAsBitOrUnset`.
  bool getBitOrUnset(const Record* R, bool& Unset) const {
    const Init* Value = getValue(R);
    Unset = Value && isa<UnsetInit>(Value);
    if (const auto* Bit = Value ? dyn_cast<BitInit>(Value) : nullptr)
      return Bit->getValue();
    return Unset ? false : R->getValueAsBitOrUnset(Key, Unset);
  }

  const std::string& getString(const Record* R) const {
    const auto* Text = getAs<StringInit>(R);
    return Text ? Text->getValue() : R->getValueAsString(Key);
  }

  Record* getDef(const Record* R) const {
    const auto* Def = getAs<DefInit>(R);
    return Def ? Def->getDef() : R->getValueAsDef(Key);
  }

  const DagInit* getDag(const Record* R) const {
    const auto* Dag = getAs<DagInit>(R);
    return Dag ? Dag : R->getValueAsDag(Key);
  }

  const ListInit* getList(const Record* R) const {
    const auto* List = getAs<ListInit>(R);
    return List ? List : R->getValueAsListInit(Key);
  }

  const BitsInit* getBits(const Record* R) const {
    const auto* Bits = getAs<BitsInit>(R);
    return Bits ? Bits : R->getValueAsBitsInit(Key);
  }

  int64_t getInt(const Record* R) const {
    const auto* Int = getAs<IntInit>(R);
    return Int ? Int->getValue() : R->getValueAsInt(Key);
  }

private:
  /// The field's value; null if the record has no such field or it has no value.
  const Init* getValue(const Record* R) const {
    const RecordVal* Field = find(R);
    return Field && Field->hasValue() ? Field->getValue() : nullptr;
  }

  template <typename T>
  const T* getAs(const Record* R) const {
    const Init* Value = getValue(R);
    return Value ? dyn_cast<T>(Value) : nullptr;
  }

  FieldKey Key;
  mutable size_t Place = 0;
};

} // namespace vorn
