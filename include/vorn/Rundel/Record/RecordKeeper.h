// The record database, which the parser fills and every action reads.

#pragma once

#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/Record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

/// Owns all classes and all defs, each under the name it had when it was added.
class RecordKeeper {
public:
  /// Each record under the name it was added with, in byte order of the names.
  using RecordMap = std::vector<std::pair<StringRef, std::unique_ptr<Record>>>;

  const RecordMap& getClasses() const { return Classes.inOrder(); }
  const RecordMap& getDefs() const { return Defs.inOrder(); }

  /// The record of that name, or null. A name that is a value already is found without hashing it.
  Record* getClass(StringRef Name) const { return Classes.find(Name); }
  Record* getClass(const StringInit* Name) const { return Classes.find(Name); }
  Record* getDef(StringRef Name) const { return Defs.find(Name); }
  Record* getDef(const StringInit* Name) const { return Defs.find(Name); }

  /// Takes a record whose name is a plain string that is not taken, and returns it.
  Record* addClass(std::unique_ptr<Record> Class);
  Record* addDef(std::unique_ptr<Record> Def);

  /// The defs derived from a class, in byte order of their names. An unknown class is a fatal
  /// error. The answers are computed once, so ask only when all defs are complete.
  const std::vector<Record*>& getAllDerivedDefinitions(StringRef ClassName) const;

private:
  /// Records by name: hashed for looking up, and sorted once they are walked. Sorting all at once
  /// costs a fraction of keeping them in order while tens of thousands are added.
  struct NameTable {
    Record* find(StringRef Name) const;
    Record* find(const StringInit* Name) const { return ByName.lookup(Name); }
    Record* add(std::unique_ptr<Record> R);
    const RecordMap& inOrder() const;

    mutable RecordMap Records;
    mutable bool Sorted = true;
    DenseMap<const StringInit*, Record*> ByName;
  };

  void collectDerivedDefinitions() const;
  void forgetDerivedDefinitions();

  NameTable Classes;
  NameTable Defs;

  /// A list for every class, or none at all before the first query.
  mutable std::vector<std::vector<Record*>> DerivedDefs;
  /// By record number: one more than the place of a class's list in `DerivedDefs`, 0 for a record
  /// that is no class.
  mutable std::vector<uint32_t> DerivedSlots;
};

/// Prints all classes and then all defs.
raw_ostream& operator<<(raw_ostream& OS, const RecordKeeper& Records);

} // namespace vorn
