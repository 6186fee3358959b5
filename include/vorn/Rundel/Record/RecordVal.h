// One field of a record, and the table in which a record keeps its fields.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/Literals.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

/// The name of a field that the code asks for by a fixed text. The text is made a value on first
/// use, so that a lookup compares the interned name instead of hashing the text each time:
///
///     static const FieldKey Inst("Inst");
///     const BitsInit* Bits = R.getValueAsBitsInit(Inst);
class FieldKey {
public:
  constexpr explicit FieldKey(StringRef Text) : Text(Text) {}
  FieldKey(const FieldKey&) = delete;
  FieldKey& operator=(const FieldKey&) = delete;

  StringRef getText() const { return Text; }
  const StringInit* getName() const {
    if (!Name)
      Name = StringInit::get(Text);
    return Name;
  }

private:
  StringRef Text;
  mutable const StringInit* Name = nullptr;
};

/// How the queries of a record take a field name: as a text, or by a `FieldKey`.
class FieldRef {
public:
  FieldRef(StringRef Text) : Text(Text) {}
  FieldRef(const char* Text) : Text(Text) {}
  FieldRef(const std::string& Text) : Text(Text) {}
  FieldRef(const FieldKey& Key) : Text(Key.getText()), Name(Key.getName()) {}

  StringRef getText() const { return Text; }

  /// The interned name, if it came with a key.
  const StringInit* getName() const { return Name; }

private:
  StringRef Text;
  const StringInit* Name = nullptr;
};

/// A field: a name, a type and a value of that type.
class RecordVal {
public:
  /// A field that is unset; for a bits type, unset in every bit. `Name` must be a string value.
  RecordVal(const Init* Name, const RecTy* Type, bool FieldPrefix);
  RecordVal(StringRef Name, const RecTy* Type, bool FieldPrefix);

  const StringInit* getNameInit() const { return Decl->Name; }
  const std::string& getName() const { return getNameInit()->getValue(); }
  const RecTy* getType() const { return Decl->Type; }

  /// Whether the field was declared with the keyword `field`.
  bool hasFieldPrefix() const { return Decl->FieldPrefix; }

  /// False once an assignment has failed, until the next one succeeds.
  bool hasValue() const { return !(ValueAndFlag & NoValueFlag); }

  /// Never null: a field without a value reads as unset.
  const Init* getValue() const {
    return reinterpret_cast<const Init*>(ValueAndFlag & ~NoValueFlag);
  }

  /// Stores `V` converted to the field's type and returns true if it does not convert. That, and a
  /// null `V`, leave the field without a value.
  bool setValue(const Init* V);

  /// Stores `V` as it is. A def needs this to enter a field of its own record type.
  void setValueUnconverted(const Init* V) { ValueAndFlag = reinterpret_cast<uintptr_t>(V); }

  /// Appends the declaration "type name = value".
  void appendTo(std::string& Text) const;

  void print(raw_ostream& OS, bool Terminate = true) const;

private:
  /// The name, the type and the keyword: what every record with this field has alike. Each
  /// combination is made once and lives until the process ends.
  struct Declaration {
    const StringInit* Name;
    const RecTy* Type;
    const Init* UnsetValue; ///< `?` as a field of this type holds it.
    bool FieldPrefix;
  };

  static const Declaration* declare(const StringInit* Name, const RecTy* Type, bool FieldPrefix);

  // Never called. It leaves the class trivial, so that a table of fields is copied as one block:
  // every record takes over the fields of its first class so.
  RecordVal() = default;

  // A large description has millions of fields, so a field is two words, and whether it has a
  // value rides in the alignment bits of the value.
  static constexpr uintptr_t NoValueFlag = 1;

  const Declaration* Decl;
  uintptr_t ValueAndFlag;
};

/// The fields whose references a resolution replaces: `RV` alone, or all if that is null.
inline FieldMask getReplacedFields(const RecordVal* RV) {
  return RV ? RV->getNameInit()->getFieldMask() : AllFields;
}

/// Fields in order, with a hash index by name. Adding or removing one moves the others.
///
/// A copy shares the index of its original until it adds a field, and copies that remove the same
/// fields go on sharing one. So all instances of a class or a prototype usually have one index.
class FieldTable {
public:
  ArrayRef<RecordVal> getFields() const { return Fields; }
  std::span<RecordVal> getFields() { return Fields; }

  /// The field of that name, or null.
  const RecordVal* find(const Init* Name) const;
  const RecordVal* find(const StringInit* Name) const;
  const RecordVal* find(StringRef Name) const;
  RecordVal* find(const Init* Name);
  RecordVal* find(StringRef Name);

  /// Adds a field of a new name in front of the last field, which so stays the last.
  void insertBeforeLast(RecordVal Field);

  /// Removes the field of that name, which must exist, and keeps the order of the others.
  void erase(const Init* Name);

  /// Removes the fields `Names` at `Positions`, as erasing them one by one in this order would.
  void erase(ArrayRef<const Init*> Names, ArrayRef<uint32_t> Positions);

private:
  struct NameIndex;

  /// A counted reference to an index. It takes one word, as every record holds a table.
  class IndexRef {
  public:
    IndexRef() = default;
    explicit IndexRef(std::unique_ptr<NameIndex> New);
    IndexRef(const IndexRef& Other);
    IndexRef(IndexRef&& Other) noexcept : Index(std::exchange(Other.Index, nullptr)) {}
    IndexRef& operator=(IndexRef Other) noexcept {
      std::swap(Index, Other.Index);
      return *this;
    }
    ~IndexRef();

    NameIndex* operator->() const { return Index; }
    explicit operator bool() const { return Index; }

    /// Whether another table, or a cache of indexes, holds it too.
    bool isShared() const;

  private:
    NameIndex* Index = nullptr;
  };

  const RecordVal* findUnindexed(auto IsWanted) const;
  uint32_t& findSlot(uint32_t Hash, auto IsWanted) const;
  uint32_t& findSlot(const StringInit* Name) const;
  const RecordVal* getField(uint32_t Slot) const { return Slot != 0 ? &Fields[Slot - 1] : nullptr; }
  void rebuildIndex();
  /// The index that erasing `Names` in this order is known to leave, or null.
  const IndexRef* findIndexWithout(ArrayRef<const Init*> Names) const;
  void unshareIndex();

  std::vector<RecordVal> Fields;
  /// Null while a table has held only its first field, which is looked for without it; a table
  /// that removals bring down to one field keeps it. Tables that share it have the same names in
  /// the same order.
  IndexRef Index;
};

} // namespace vorn
