// Classes and defs: how the parser builds them and how the backends read them.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/Literals.h"
#include "vorn/Rundel/Record/RecordVal.h"
#include "vorn/Support/SMLoc.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class BindingPlan;
class ConstantBinder;
class RecordKeeper;

/// A bit of a bits value that takes bit `BitNum` of the value of field `Field` of some fields.
struct BitSubstitution {
  uint32_t Bit;
  uint32_t Field;
  uint32_t BitNum;
};

/// A class or a def. Every record has the field NAME, which is always its last.
class Record {
public:
  /// An ancestor, and the reference to a class that brought it in.
  using SuperClass = std::pair<Record*, SMRange>;

  /// The ID of the next record. Whatever else must be ordered among records draws from it too.
  static unsigned LastID;

  /// A name that is not of type string is a fatal error, here and in `setName`.
  Record(const Init* Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous = false);
  Record(StringRef Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous = false);

  /// The copy is a record of its own, with a new ID.
  Record(const Record& Other);
  Record& operator=(const Record&) = delete;

  /// Unique, and rising in order of creation.
  unsigned getID() const { return ID; }

  /// The name. That of a prototype in a multiclass may be the text of an expression.
  const std::string& getName() const { return (NameText ? NameText : spellName())->getValue(); }
  const Init* getNameInit() const { return Name; }

  /// Changes neither the field NAME nor the key under which the database holds the record.
  void setName(const Init* NewName);
  void setName(StringRef NewName);

  /// Where the record was made: for an instance of a multiclass, the defm and then the prototype.
  ArrayRef<SMLoc> getLoc() const { return Locs; }

  RecordKeeper& getRecords() const { return Records; }

  /// This record as a value, made on first use: most records are never one.
  const DefInit* getDefInit() const { return TheInit ? TheInit : makeDefInit(); }

  bool isAnonymous() const { return Anonymous; }

  /// Whether instances of this prototype are resolved at once, as their siblings refer to them.
  bool needsEarlyResolution() const { return EarlyResolution; }
  void setEarlyResolution(bool Early) { EarlyResolution = Early; }

  /// The qualified names of the template arguments. Each is also the name of a field.
  ArrayRef<const Init*> getTemplateArgs() const {
    return TemplateArgs ? ArrayRef<const Init*>(*TemplateArgs) : ArrayRef<const Init*>();
  }
  bool isTemplateArg(const Init* ArgName) const;
  bool isTemplateArg(StringRef ArgName) const;
  void addTemplateArg(const Init* ArgName);

  /// The fields, in order of addition.
  ArrayRef<RecordVal> getValues() const { return Values.getFields(); }

  /// The field of that name, or null. The pointer holds until a field is added or removed.
  const RecordVal* getValue(const Init* FieldName) const { return Values.find(FieldName); }
  const RecordVal* getValue(StringRef FieldName) const { return Values.find(FieldName); }
  const RecordVal* getValue(const FieldKey& FieldName) const {
    return Values.find(FieldName.getName());
  }
  RecordVal* getValue(const Init* FieldName) { return Values.find(FieldName); }
  RecordVal* getValue(StringRef FieldName) { return Values.find(FieldName); }

  bool hasFieldsBesideName() const { return getValues().size() > 1; }

  /// Adds a field whose name is new.
  void addValue(const RecordVal& Field) { Values.insertBeforeLast(Field); }

  /// Takes over all fields of `Base` at once. This record must have no field but NAME yet.
  void copyValuesFrom(const Record& Base);

  /// Removes a field that exists.
  void removeValue(const Init* FieldName) { Values.erase(FieldName); }
  void removeValue(StringRef FieldName);

  /// All ancestors, each after its own ancestors. The prototypes of an instance are among them.
  ArrayRef<SuperClass> getSuperClasses() const { return SuperClasses; }
  bool isSubClassOf(const Record* Class) const;
  bool isSubClassOf(StringRef ClassName) const;

  /// Appends a class that is no ancestor yet.
  void addSuperClass(Record* Class, SMRange Range) { SuperClasses.emplace_back(Class, Range); }

  /// Appends the ancestors of a class and then the class, none of which is an ancestor yet.
  void addSuperClasses(ArrayRef<SuperClass> Ancestors, const SuperClass& Class) {
    SuperClasses.reserve(SuperClasses.size() + Ancestors.size() + 1);
    SuperClasses.insert(SuperClasses.end(), Ancestors.begin(), Ancestors.end());
    SuperClasses.push_back(Class);
  }

  /// Resolves each field once, in order, and then the name. Given `RV`, one of this record's own
  /// fields, only the references to it are replaced. A result of the wrong type is a fatal error.
  void resolveReferencesTo(const RecordVal* RV);
  void resolveReferences() { resolveReferencesTo(nullptr); }

  /// As `resolveReferencesTo(RV)`, where only the fields at `Candidates`, in rising order, can
  /// hold a reference to `RV`.
  void resolveReferencesTo(const RecordVal* RV, ArrayRef<uint32_t> Candidates);

  /// A field of a bits value that a bits value refers to, and how many of its bits it reads.
  using BitsReader = std::pair<const StringInit*, uint32_t>;

  /// A bits value whose references are all to single bits of `Fields`, so that resolving leaves it
  /// as it is while each of those is unset, or unset in all its bits and wide enough: an
  /// instruction word keeps its references to the operand fields.
  struct KeptValue {
    const Init* Value;
    ArrayRef<BitsReader> Fields;
  };

  /// As `resolveReferences`, but a field that holds one of `Kept` is not walked while it stays.
  void resolveReferences(ArrayRef<KeptValue> Kept);

  /// As `resolveReferences(Kept)`, where only the fields at `Candidates`, in rising order, can
  /// hold references.
  void resolveReferences(ArrayRef<KeptValue> Kept, ArrayRef<uint32_t> Candidates);

  /// Sets each of the fields `Names` to its value in `Arguments` and replaces the references to it,
  /// as a series of assignments and `resolveReferencesTo` would, and then removes them if asked.
  /// Answers false, having changed nothing, where it cannot be sure to end the same; the caller
  /// then does it one by one. A plan, made for the prototype of which this record is a fresh
  /// instance, is followed where it fits.
  bool bindConstants(ArrayRef<const Init*> Names, ArrayRef<const Init*> Arguments, bool RemoveBound,
                     BindingPlan* Plan = nullptr);

  /// Cleared, `bindConstants` always declines, so that every argument is bound one by one, and
  /// the parser makes no plans: the tests hold the two ways to the same records.
  static bool BindsInOneGo;

  /// The queries convert nothing. A missing field or a value of another kind, `?` included, is a
  /// fatal error at the record. Texts live until the process ends.
  const Init* getValueInit(FieldRef FieldName) const;
  const std::string& getValueAsString(FieldRef FieldName) const;
  const BitsInit* getValueAsBitsInit(FieldRef FieldName) const;
  const ListInit* getValueAsListInit(FieldRef FieldName) const;
  std::vector<Record*> getValueAsListOfDefs(FieldRef FieldName) const;
  std::vector<int64_t> getValueAsListOfInts(FieldRef FieldName) const;
  std::vector<StringRef> getValueAsListOfStrings(FieldRef FieldName) const;
  Record* getValueAsDef(FieldRef FieldName) const;
  int64_t getValueAsInt(FieldRef FieldName) const;
  bool getValueAsBit(FieldRef FieldName) const;
  const DagInit* getValueAsDag(FieldRef FieldName) const;

  /// Like `getValueAsBit`, but `?` gives false and sets `Unset`.
  bool getValueAsBitOrUnset(FieldRef FieldName, bool& Unset) const;

  /// Like `getValueAsString`, but a missing field gives the empty text.
  StringRef getValueAsStringIfPresent(FieldRef FieldName) const;

  /// Whether a field, which must exist, is `?`.
  bool isUnset(FieldRef FieldName) const { return isa<UnsetInit>(getValueInit(FieldName)); }

  /// Prints the record on standard error.
  void dump() const;

private:
  friend class ConstantBinder;

  /// Resolves `Fields`, some of this record's own, and then the name, as `resolveReferencesTo`.
  template <typename FieldRange>
  void resolveFieldsTo(const RecordVal* RV, FieldRange&& Fields);
  /// Resolves `Fields`, some of this record's own, and then the name, as `resolveReferences(Kept)`.
  template <typename FieldRange>
  void resolveFields(ArrayRef<KeptValue> Kept, FieldRange&& Fields);

  const StringInit* spellName() const;
  const DefInit* makeDefInit() const;
  const RecordVal* findValue(FieldRef FieldName) const {
    return FieldName.getName() ? Values.find(FieldName.getName())
                               : Values.find(FieldName.getText());
  }

  // Tens of thousands of records are made, so the rare parts are kept out of line.
  const Init* Name = nullptr;
  mutable const StringInit* NameText = nullptr; ///< For an expression, null until it is asked for.
  FieldTable Values;
  std::vector<SuperClass> SuperClasses;
  std::unique_ptr<std::vector<const Init*>> TemplateArgs; ///< Null but for classes and prototypes.
  ArrayRef<SMLoc> Locs; ///< In the pool: they never change, and a copy shares them.
  RecordKeeper& Records;
  mutable const DefInit* TheInit = nullptr;
  unsigned ID = LastID++;
  bool Anonymous;
  bool EarlyResolution = false;
};

/// `V` with the values of `Fields`, which must be constant, in the place of the references to
/// them, as resolving against those fields would give it; null where only the resolver can tell.
const Init* substituteConstants(const Init* V, ArrayRef<RecordVal> Fields);

/// `Bits` with the bits of `Holes` taken from the values of `Fields`, which must be constant, as
/// `substituteConstants` gives it when those are all the bits that refer to `Fields`.
const Init* substituteBits(const BitsInit* Bits, ArrayRef<BitSubstitution> Holes,
                           ArrayRef<RecordVal> Fields);

/// Prints the record as the language writes it, without the leading "class" or "def".
raw_ostream& operator<<(raw_ostream& OS, const Record& R);

} // namespace vorn
