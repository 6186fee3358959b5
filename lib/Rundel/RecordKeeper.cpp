// The record database and its dump.

#include "vorn/Rundel/Record/RecordKeeper.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <ranges>
#include <span>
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

namespace {

using SortKey = std::pair<uint64_t, uint32_t>;

/// Eight bytes of a name from `Offset` on, read as one number and filled up with zeros past its
/// end. Where two names agree before `Offset`, unequal numbers order them as their texts do.
uint64_t chunkOf(StringRef Name, size_t Offset) {
  uint64_t Chunk = 0;
  for (size_t Byte = Offset; Byte != Offset + sizeof(Chunk); ++Byte)
    Chunk = Chunk << 8 | (Byte < Name.size() ? static_cast<unsigned char>(Name[Byte]) : 0);
  return Chunk;
}

/// How far names are compared by chunks. Past it, a run is sorted by comparing texts: a chunk more
/// would cost a pass over the run and a frame of the stack, which names of megabytes would use up.
constexpr size_t ChunkedPrefix = 64;

/// Orders the runs of keys of equal numbers, whose names agree in their first `Offset` bytes, by
/// the rest of their names. The keys hold the chunks before `Offset` and are sorted by them.
void sortTies(std::span<SortKey> Keys, const RecordKeeper::RecordMap& Records, size_t Offset) {
  const auto SizeOf = [&](const SortKey& Key) { return Records[Key.second].first.size(); };
  for (auto Run = Keys.begin(); Run != Keys.end();) {
    const auto RunEnd = std::find_if(Run + 1, Keys.end(),
                                     [&](const SortKey& Key) { return Key.first != Run->first; });
    if (RunEnd - Run > 1 && Offset >= ChunkedPrefix) {
      std::sort(Run, RunEnd, [&](const SortKey& Left, const SortKey& Right) {
        return Records[Left.second].first < Records[Right.second].first;
      });
    } else if (RunEnd - Run > 1) {
      // A name that ends before `Offset` is a prefix of every longer name of the run, and the
      // names are distinct, so those that end differ in their lengths.
      const auto Longer =
          std::partition(Run, RunEnd, [&](const SortKey& Key) { return SizeOf(Key) <= Offset; });
      std::sort(Run, Longer, [&](const SortKey& Left, const SortKey& Right) {
        return SizeOf(Left) < SizeOf(Right);
      });
      for (SortKey& Key : std::span(Longer, RunEnd))
        Key.first = chunkOf(Records[Key.second].first, Offset);
      std::sort(Longer, RunEnd);
      sortTies(std::span(Longer, RunEnd), Records, Offset + sizeof(uint64_t));
    }
    Run = RunEnd;
  }
}

} // namespace

const RecordKeeper::RecordMap& RecordKeeper::NameTable::inOrder() const {
  if (Sorted)
    return Records;
  // Names are compared eight bytes at a time, as numbers: the first eight order nearly all of them,
  // and only those that share them are compared on the next eight, and so on.
  std::vector<SortKey> Keys;
  Keys.reserve(Records.size());
  for (uint32_t Index = 0; Index != Records.size(); ++Index)
    Keys.emplace_back(chunkOf(Records[Index].first, 0), Index);
  std::ranges::sort(Keys);
  sortTies(Keys, Records, sizeof(uint64_t));
  RecordMap InOrder;
  InOrder.reserve(Records.size());
  for (const uint32_t Index : std::views::values(Keys))
    InOrder.push_back(std::move(Records[Index]));
  Records = std::move(InOrder);
  Sorted = true;
  return Records;
}

Record* RecordKeeper::addClass(std::unique_ptr<Record> Class) {
  forgetDerivedDefinitions();
  return Classes.add(std::move(Class));
}

Record* RecordKeeper::addDef(std::unique_ptr<Record> Def) {
  forgetDerivedDefinitions();
  return Defs.add(std::move(Def));
}

void RecordKeeper::forgetDerivedDefinitions() {
  // Records are added by the ten thousand, nearly always before the first query.
  if (!DerivedDefs.empty()) {
    DerivedDefs.clear();
    DerivedSlots.clear();
  }
}

void RecordKeeper::collectDerivedDefinitions() const {
  const RecordMap& Classes = getClasses();
  DerivedDefs.resize(Classes.size());
  DerivedSlots.assign(Record::LastID, 0);
  for (uint32_t Slot = 0; Slot != Classes.size(); ++Slot)
    DerivedSlots[Classes[Slot].second->getID()] = Slot + 1;
  // Prototypes stand in superclass lists too, but cannot be asked for.
  for (const auto& Def : std::views::values(getDefs()))
    for (const Record* Super : std::views::keys(Def->getSuperClasses()))
      if (const uint32_t Slot = DerivedSlots[Super->getID()])
        DerivedDefs[Slot - 1].push_back(Def.get());
}

const std::vector<Record*>& RecordKeeper::getAllDerivedDefinitions(StringRef ClassName) const {
  const Record* Class = getClass(ClassName);
  if (!Class)
    PrintFatalError(Twine("ERROR: Couldn't find the `") + ClassName + "' class!\n");
  if (DerivedDefs.empty())
    collectDerivedDefinitions();
  return DerivedDefs[DerivedSlots[Class->getID()] - 1];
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
