// Chooses the sets of register units for which pressure is tracked: the units of each allocatable
// class and of each two that overlap, less the sets that differ little from a larger one.

#include "Target/CodeGenRegisters.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_set>
#include <utility>

#define DEBUG_TYPE "regalloc-emitter"

namespace vorn {
namespace {

/// A set is dropped for a superset that has at most this many further units.
constexpr unsigned MaxSubsumedDifference = 2;

/// The name of the unit's first root. A balancing unit has none and goes by its number.
std::string getUnitName(const CodeGenRegBank& Bank, unsigned Unit) {
  const auto Roots = Bank.getRegUnits()[Unit].getRoots();
  return Roots.empty() ? utostr(Unit) : Roots.front()->getName();
}

void dumpUnitSet(const CodeGenRegBank& Bank, size_t Number) {
  const RegUnitSet& Set = Bank.getRegUnitSets()[Number];
  dbgs() << "UnitSet " << Number << ' ' << Set.Name << ':';
  for (const unsigned Unit : Set.Units.set_bits())
    dbgs() << ' ' << getUnitName(Bank, Unit);
  dbgs() << '\n';
}

void dumpUnitSets(const CodeGenRegBank& Bank, StringRef Title) {
  dbgs() << Title;
  for (size_t Number = 0; Number != Bank.getRegUnitSets().size(); ++Number)
    dumpUnitSet(Bank, Number);
}

void dumpClassUnitSets(const CodeGenRegBank& Bank, const CodeGenRegisterClass& RC,
                       const BitVector& Units) {
  dbgs() << "RC " << RC.Name << " Units: \n";
  for (const unsigned Unit : Units.set_bits())
    dbgs() << getUnitName(Bank, Unit) << ' ';
  dbgs() << "\n  UnitSetIDs:";
  for (const unsigned Number : Bank.getRegClassUnitSets()[RC.EnumValue])
    dbgs() << ' ' << Number;
  dbgs() << '\n';
}

/// Finds for a unit set the first one that subsumes it: a slightly larger superset whose first and
/// last units weigh as much as the first unit of the smaller set. No two sets may be equal.
class SupersetFinder {
public:
  SupersetFinder(const std::vector<RegUnitSet>& Sets, const std::vector<RegUnit>& Units)
      : Sets(Sets), Units(Units) {
    for (size_t Number = 0; Number != Sets.size(); ++Number) {
      const BitVector& Members = Sets[Number].Units;
      const unsigned Weight = Units[Members.find_first()].Weight;
      if (Weight == Units[Members.find_last()].Weight)
        BySizeAndWeight[{Members.count(), Weight}].push_back(Number);
    }
  }

  std::optional<size_t> find(const BitVector& Subset) {
    const size_t Size = Subset.count();
    const unsigned Weight = Units[Subset.find_first()].Weight;
    const auto HoldsSubset = [&](size_t Number) { return Subset.isSubsetOf(Sets[Number].Units); };

    std::optional<size_t> First;
    for (unsigned Difference = 1; Difference <= MaxSubsumedDifference; ++Difference) {
      const std::vector<size_t>& Candidates = BySizeAndWeight[{Size + Difference, Weight}];
      const auto Found = std::ranges::find_if(Candidates, HoldsSubset);
      if (Found != Candidates.end() && (!First || *Found < *First))
        First = *Found;
    }
    return First;
  }

private:
  const std::vector<RegUnitSet>& Sets;
  const std::vector<RegUnit>& Units;
  std::map<std::pair<size_t, unsigned>, std::vector<size_t>> BySizeAndWeight;
};

} // namespace

void CodeGenRegBank::computeRegUnitSets() {
  assert(RegUnitSets.empty() && "Unit sets are computed once");
  addClassUnitSets();
  DEBUG(dumpUnitSets(*this, "\nBefore pruning:\n"));
  pruneUnitSets();
  DEBUG(dumpUnitSets(*this, "\nBefore union:\n"));
  addUnionUnitSets();
  pruneUnitSets();
  DEBUG(dumpUnitSets(*this, "\n"));
  assignUnitSetsToClasses();
  assignUnitSetsToUnits();
}

void CodeGenRegBank::addClassUnitSets() {
  std::unordered_set<BitVector> Seen;
  for (const CodeGenRegisterClass& RC : RegClasses) {
    if (!RC.Allocatable || RC.Members.empty())
      continue;
    if (BitVector Units = RC.buildRegUnitSet(*this); Seen.insert(Units).second)
      RegUnitSets.push_back({RC.Name, std::move(Units)});
  }
}

void CodeGenRegBank::addUnionUnitSets() {
  DEBUG(dbgs() << "\nUnion sets:\n");
  std::unordered_set<BitVector> Seen;
  for (const RegUnitSet& Set : RegUnitSets)
    Seen.insert(Set.Units);

  const size_t NumClassSets = RegUnitSets.size();
  for (size_t I = 0; I != NumClassSets; ++I) {
    for (size_t J = I + 1; J != NumClassSets; ++J) {
      if (!RegUnitSets[I].Units.anyCommon(RegUnitSets[J].Units))
        continue;
      BitVector Units = RegUnitSets[I].Units;
      Units |= RegUnitSets[J].Units;
      if (!Seen.insert(Units).second)
        continue;
      RegUnitSets.push_back({RegUnitSets[I].Name + '+' + RegUnitSets[J].Name, std::move(Units)});
      DEBUG(dumpUnitSet(*this, RegUnitSets.size() - 1));
    }
  }
}

void CodeGenRegBank::pruneUnitSets() {
  assert(RegClassUnitSets.empty() && "Pruning would invalidate the set numbers");

  // A dropped set stays in place until the end: it can still subsume others and hand on a name.
  SupersetFinder Finder(RegUnitSets, RegUnits);
  std::vector<size_t> Kept;
  for (size_t Sub = 0; Sub != RegUnitSets.size(); ++Sub) {
    const std::optional<size_t> Super = Finder.find(RegUnitSets[Sub].Units);
    if (!Super) {
      Kept.push_back(Sub);
      continue;
    }
    DEBUG(dbgs() << "UnitSet " << Sub << " subsumed by " << *Super << '\n');
    if (RegUnitSets[Sub].Name.size() < RegUnitSets[*Super].Name.size())
      RegUnitSets[*Super].Name = RegUnitSets[Sub].Name;
  }

  std::vector<RegUnitSet> All = std::exchange(RegUnitSets, {});
  for (size_t Number : Kept)
    RegUnitSets.push_back(std::move(All[Number]));
}

void CodeGenRegBank::assignUnitSetsToClasses() {
  for (const CodeGenRegisterClass& RC : RegClasses) {
    std::vector<unsigned>& Holders = RegClassUnitSets.emplace_back();
    if (!RC.Allocatable || RC.Members.empty())
      continue;
    const BitVector Units = RC.buildRegUnitSet(*this);
    for (unsigned Number = 0; Number != RegUnitSets.size(); ++Number)
      if (Units.isSubsetOf(RegUnitSets[Number].Units))
        Holders.push_back(Number);
    DEBUG(dumpClassUnitSets(*this, RC, Units));
    assert(!Holders.empty() && "missing unit set for regclass");
  }
}

void CodeGenRegBank::assignUnitSetsToUnits() {
  std::vector<std::vector<unsigned>> Holders(RegUnits.size());
  for (unsigned Number = 0; Number != RegUnitSets.size(); ++Number)
    for (const unsigned Unit : RegUnitSets[Number].Units.set_bits())
      Holders[Unit].push_back(Number);

  // A unit shares the first entry that lists the same sets.
  std::map<std::vector<unsigned>, unsigned> Entries;
  for (unsigned Entry = 0; Entry != RegClassUnitSets.size(); ++Entry)
    Entries.try_emplace(RegClassUnitSets[Entry], Entry);
  for (unsigned Unit = 0; Unit != NumNativeRegUnits; ++Unit) {
    const auto [Entry, IsNew] =
        Entries.try_emplace(std::move(Holders[Unit]), RegClassUnitSets.size());
    if (IsNew)
      RegClassUnitSets.push_back(Entry->first);
    RegUnits[Unit].RegClassUnitSetsIdx = Entry->second;
  }
}

void CodeGenRegBank::orderUnitSets() {
  for (RegUnitSet& Set : RegUnitSets)
    Set.Weight = getWeightOfUnits(Set.Units);

  RegUnitSetOrder.resize(RegUnitSets.size());
  std::iota(RegUnitSetOrder.begin(), RegUnitSetOrder.end(), 0);
  std::ranges::stable_sort(RegUnitSetOrder, {},
                           [&](unsigned Number) { return RegUnitSets[Number].Units.count(); });
  for (unsigned Position = 0; Position != RegUnitSetOrder.size(); ++Position)
    RegUnitSets[RegUnitSetOrder[Position]].Order = Position;
}

} // namespace vorn
