// The record database and its dump.

#include "vorn/Rundel/Record/RecordKeeper.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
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
  if (Sorted)
    return Records;
  // The first eight bytes, read as one number, order nearly all pairs of names without comparing
  // texts. The names are distinct, so the order is total.
  std::vector<std::pair<uint64_t, uint32_t>> Keys;
  Keys.reserve(Records.size());
  for (uint32_t Index = 0; Index != Records.size(); ++Index) {
    const StringRef Name = Records[Index].first;
    uint64_t Prefix = 0;
    for (size_t Byte = 0; Byte != sizeof(Prefix); ++Byte)
      Prefix = Prefix << 8 | (Byte < Name.size() ? static_cast<unsigned char>(Name[Byte]) : 0);
    Keys.emplace_back(Prefix, Index);
  }
  std::ranges::sort(Keys, [&](const auto& Left, const auto& Right) {
    if (Left.first != Right.first)
      return Left.first < Right.first;
    return Records[Left.second].first < Records[Right.second].first;
  });
  RecordMap InOrder;
  InOrder.reserve(Records.size());
  for (const uint32_t Index : std::views::values(Keys))
    InOrder.push_back(std::move(Records[Index]));
  Records = std::move(InOrder);
  Sorted = true;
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
