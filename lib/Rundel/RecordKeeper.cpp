// The record database and its dump.

#include "vorn/Rundel/Record/RecordKeeper.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <ranges>
#include <utility>

namespace vorn {

Record* RecordKeeper::NameTable::find(StringRef Name) const {
  // A text that was never made a value gives null, which is no key.
  return ByName.lookup(StringInit::find(Name));
}

Record* RecordKeeper::NameTable::add(std::unique_ptr<Record> R) {
  const auto* Name = cast<StringInit>(R->getNameInit());
  const auto [Entry, IsNew] = ByName.insert({Name, R.get()});
  assert(IsNew && "Record already exists");
  (void)IsNew;
  Sorted = Sorted && (Records.empty() || Records.back().first < Name->getValue());
  Records.emplace_back(Name->getValue(), std::move(R));
  return Entry->second;
}

const RecordKeeper::RecordMap& RecordKeeper::NameTable::inOrder() const {
  if (!Sorted) {
    // The names are distinct, so the order is total.
    std::ranges::sort(Records, {}, [](const auto& Entry) { return Entry.first; });
    Sorted = true;
  }
  return Records;
}

Record* RecordKeeper::addClass(std::unique_ptr<Record> Class) {
  DerivedDefs.clear();
  return Classes.add(std::move(Class));
}

Record* RecordKeeper::addDef(std::unique_ptr<Record> Def) {
  DerivedDefs.clear();
  return Defs.add(std::move(Def));
}

void RecordKeeper::collectDerivedDefinitions() const {
  for (const auto& Class : std::views::values(getClasses()))
    DerivedDefs[Class.get()] = {};
  // Prototypes stand in superclass lists too, but cannot be asked for.
  for (const auto& Def : std::views::values(getDefs()))
    for (const Record* Super : std::views::keys(Def->getSuperClasses()))
      if (const auto Entry = DerivedDefs.find(Super); Entry != DerivedDefs.end())
        Entry->second.push_back(Def.get());
}

const std::vector<Record*>& RecordKeeper::getAllDerivedDefinitions(StringRef ClassName) const {
  const Record* Class = getClass(ClassName);
  if (!Class)
    PrintFatalError(Twine("ERROR: Couldn't find the `") + ClassName + "' class!\n");
  if (DerivedDefs.empty())
    collectDerivedDefinitions();
  return DerivedDefs.find(Class)->second;
}

raw_ostream& operator<<(raw_ostream& OS, const RecordKeeper& Records) {
  OS << "------------- Classes -----------------\n";
  for (const auto& Class : std::views::values(Records.getClasses()))
    OS << "class " << *Class;
  OS << "------------- Defs -----------------\n";
  for (const auto& Def : std::views::values(Records.getDefs()))
    OS << "def " << *Def;
  return OS;
}

} // namespace vorn
