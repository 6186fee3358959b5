// The record database and its dump.

#include "vorn/Rundel/Record/RecordKeeper.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Support/raw_ostream.h"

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
  const auto [Entry, IsNew] = InOrder.try_emplace(Name->getValue(), std::move(R));
  assert(IsNew && "Record already exists");
  return ByName[Name] = Entry->second.get();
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
