// Weighs the register units so that registers which the allocator may exchange weigh the same.
//
// Allocatable classes that share a register form an uber set, which weighs as much as its heaviest
// register. A lighter register is raised to that weight, by making its only unit heavier or by
// giving it a further unit. That makes its super-registers heavier too, so the process repeats
// until nothing changes.

#include "Target/CodeGenRegisters.h"

#include "vorn/ADT/IntEqClasses.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#define DEBUG_TYPE "regalloc-emitter"

namespace vorn {
namespace {

/// Registers whose weights must be equal.
struct UberRegSet {
  std::vector<const CodeGenRegister*> Regs;
  unsigned Weight = 0;
  /// The units of single-unit registers that have had the set's weight. Raising one would raise the
  /// set along with it.
  SparseBitVector<> DeterminingUnits;
};

/// The uber set of the registers in no allocatable class. It weighs 0, so they are never adjusted.
constexpr unsigned UnallocatableSet = 0;

bool hasOneUnit(const CodeGenRegister* Reg) {
  return std::next(Reg->RegUnits.begin()) == Reg->RegUnits.end();
}

/// Raises the weights, and keeps the sums over registers and uber sets up to date as it goes.
class WeightBalancer {
public:
  WeightBalancer(std::deque<CodeGenRegister>& Registers, std::vector<RegUnit>& Units);

  void computeUberSets(const std::list<CodeGenRegisterClass>& Classes);
  void balance();

private:
  struct RegState {
    unsigned Set = UnallocatableSet;
    uint64_t Weight = 0; ///< The sum over its units; read it with `getWeight`.
    unsigned EnteredInWalk = 0;
    unsigned SettledInWalk = 0;
    bool IsStale = false; ///< Whether it is in `Stale`.
    /// Units of its sub-registers that it may lack.
    std::vector<unsigned> Inheritance;
  };

  RegState& getState(const CodeGenRegister* Reg) { return RegStates[Reg->EnumValue]; }
  unsigned getWeight(const CodeGenRegister* Reg);

  bool normalizeWeight(CodeGenRegister* Reg);
  bool inheritRegUnits(CodeGenRegister* Reg);
  void raiseRegister(CodeGenRegister* Reg, unsigned Amount);
  void computeUberWeights();
  void updateUberSet(ArrayRef<const CodeGenRegister*> Changed);

  void addUnit(CodeGenRegister* Reg, unsigned Unit);
  void enterOwner(const CodeGenRegister* Reg, unsigned Unit);
  void raiseUnit(unsigned Unit, unsigned Amount);
  void addWeight(const CodeGenRegister* Reg, unsigned Amount);
  [[noreturn]] void reportRunaway() const;

  std::deque<CodeGenRegister>& Registers;
  std::vector<RegUnit>& Units;
  std::vector<UberRegSet> UberSets;
  std::vector<RegState> RegStates;                         ///< By register number.
  std::vector<std::vector<const CodeGenRegister*>> Owners; ///< By unit number.

  /// The allocatable registers that have changed since `computeUberWeights` last ran.
  std::vector<const CodeGenRegister*> Stale;
  /// Units that allocatable registers have gained since then, and that may still weigh nothing.
  std::vector<unsigned> Unweighed;
  /// Numbers the walks over a register and its sub-registers, from 1.
  unsigned Walk = 0;
  const CodeGenRegister* LastAdjusted = nullptr;
};

WeightBalancer::WeightBalancer(std::deque<CodeGenRegister>& Registers, std::vector<RegUnit>& Units)
    : Registers(Registers), Units(Units), RegStates(Registers.size() + 1), Owners(Units.size()) {
  for (const CodeGenRegister& Reg : Registers)
    for (const unsigned Unit : Reg.RegUnits)
      enterOwner(&Reg, Unit);
}

void WeightBalancer::computeUberSets(const std::list<CodeGenRegisterClass>& Classes) {
  IntEqClasses Partition(Registers.size() + 1);
  for (const CodeGenRegisterClass& RC : Classes) {
    if (!RC.Allocatable)
      continue;
    for (const CodeGenRegister* Reg : RC.Members) {
      Partition.join(RC.Members.front()->EnumValue, Reg->EnumValue);
      if (!std::exchange(getState(Reg).IsStale, true))
        Stale.push_back(Reg);
    }
  }

  // Number 0 is no register, and as the smallest element it gives its set the number 0.
  for (const CodeGenRegister& Reg : Registers)
    if (!getState(&Reg).IsStale)
      Partition.join(0, Reg.EnumValue);
  Partition.compress();

  UberSets.resize(Partition.getNumClasses());
  for (const CodeGenRegister& Reg : Registers) {
    getState(&Reg).Set = Partition[Reg.EnumValue];
    UberSets[Partition[Reg.EnumValue]].Regs.push_back(&Reg);
  }
}

void WeightBalancer::balance() {
  const size_t NumNativeUnits = Units.size();
  for (RegUnitIterator Unit(Stale); Unit.isValid(); ++Unit)
    Unweighed.push_back(*Unit);
  computeUberWeights();

  bool Changed = true;
  for (size_t Iterations = 0; Changed; ++Iterations) {
    if (Iterations > NumNativeUnits)
      reportRunaway();
    Changed = false;
    for (CodeGenRegister& Reg : Registers) {
      ++Walk;
      Changed |= normalizeWeight(&Reg);
    }
  }
}

/// Raises the sub-registers of `Reg`, then `Reg` itself. Returns whether any was too light.
bool WeightBalancer::normalizeWeight(CodeGenRegister* Reg) {
  RegState& State = getState(Reg);
  if (std::exchange(State.EnteredInWalk, Walk) == Walk)
    return false;

  bool Changed = false;
  for (const auto& [Idx, Sub] : Reg->getSubRegs())
    Changed |= normalizeWeight(Sub);

  if (inheritRegUnits(Reg))
    computeUberWeights();

  if (const unsigned Weight = getWeight(Reg); Weight < UberSets[State.Set].Weight) {
    raiseRegister(Reg, UberSets[State.Set].Weight - Weight);
    Changed = true;
  }

  State.SettledInWalk = Walk;
  return Changed;
}

/// Gives `Reg` the units that its sub-registers have gained. Returns whether there were any.
bool WeightBalancer::inheritRegUnits(CodeGenRegister* Reg) {
  bool Inherited = false;
  for (const unsigned Unit : std::exchange(getState(Reg).Inheritance, {})) {
    if (Reg->RegUnits.test(Unit))
      continue;
    addUnit(Reg, Unit);
    Inherited = true;
  }
  return Inherited;
}

void WeightBalancer::raiseRegister(CodeGenRegister* Reg, unsigned Amount) {
  LastAdjusted = Reg;

  // The register's only unit can carry the weight, unless this walk has settled it already or the
  // weight of the set depends on it.
  const unsigned Unit = *Reg->RegUnits.begin();
  const auto IsSettled = [&](const CodeGenRegister* Owner) {
    return getState(Owner).SettledInWalk == Walk;
  };
  if (hasOneUnit(Reg) && std::ranges::none_of(Owners[Unit], IsSettled) &&
      !UberSets[getState(Reg).Set].DeterminingUnits.test(Unit)) {
    raiseUnit(Unit, Amount);
    computeUberWeights();
    return;
  }

  Units.push_back({.Weight = Amount});
  Owners.emplace_back();
  addUnit(Reg, Units.size() - 1);
}

// Weights only grow, so a register that has not changed can neither raise its set nor newly match
// its weight. It is enough to look at the stale ones.
void WeightBalancer::computeUberWeights() {
  for (const unsigned Unit : std::exchange(Unweighed, {}))
    if (Units[Unit].Weight == 0)
      raiseUnit(Unit, 1);

  const auto SetOf = [&](const CodeGenRegister* Reg) { return getState(Reg).Set; };
  std::ranges::sort(Stale, {}, SetOf);
  for (ArrayRef<const CodeGenRegister*> Rest = Stale; !Rest.empty();) {
    const auto EndOfSet = std::ranges::upper_bound(Rest, SetOf(Rest.front()), {}, SetOf);
    const size_t Count = EndOfSet - Rest.begin();
    updateUberSet(Rest.slice(0, Count));
    Rest = Rest.slice(Count);
  }
  Stale.clear();
}

/// Brings the set to which all of `Changed` belong up to date.
void WeightBalancer::updateUberSet(ArrayRef<const CodeGenRegister*> Changed) {
  const unsigned Number = getState(Changed.front()).Set;
  UberRegSet& Set = UberSets[Number];

  const unsigned OldWeight = Set.Weight;
  for (const CodeGenRegister* Reg : Changed)
    Set.Weight = std::max(Set.Weight, getWeight(Reg));
  if (Set.Weight != OldWeight) {
    DEBUG({
      dbgs() << "UberSet " << Number << " Weight " << Set.Weight;
      for (const CodeGenRegister* Reg : Set.Regs)
        dbgs() << ' ' << Reg->getName();
      dbgs() << '\n';
    });
  }

  for (const CodeGenRegister* Reg : Changed) {
    getState(Reg).IsStale = false;
    if (hasOneUnit(Reg) && getWeight(Reg) == Set.Weight)
      Set.DeterminingUnits |= Reg->RegUnits;
  }
}

void WeightBalancer::addUnit(CodeGenRegister* Reg, unsigned Unit) {
  Reg->RegUnits.set(Unit);
  enterOwner(Reg, Unit);
  addWeight(Reg, Units[Unit].Weight);
  if (getState(Reg).Set != UnallocatableSet)
    Unweighed.push_back(Unit);
}

void WeightBalancer::enterOwner(const CodeGenRegister* Reg, unsigned Unit) {
  Owners[Unit].push_back(Reg);
  for (const CodeGenRegister* Super : Reg->getSuperRegs())
    if (!Super->RegUnits.test(Unit))
      getState(Super).Inheritance.push_back(Unit);
}

void WeightBalancer::raiseUnit(unsigned Unit, unsigned Amount) {
  for (const CodeGenRegister* Owner : Owners[Unit])
    addWeight(Owner, Amount);
  Units[Unit].Weight += Amount;
}

void WeightBalancer::addWeight(const CodeGenRegister* Reg, unsigned Amount) {
  RegState& State = getState(Reg);
  State.Weight += Amount;
  if (State.Set != UnallocatableSet && !std::exchange(State.IsStale, true))
    Stale.push_back(Reg);
}

unsigned WeightBalancer::getWeight(const CodeGenRegister* Reg) {
  const uint64_t Weight = getState(Reg).Weight;
  if (!std::in_range<unsigned>(Weight))
    reportRunaway();
  return Weight;
}

// No weights will do when, for example, one class holds a register and both its halves.
void WeightBalancer::reportRunaway() const {
  assert(LastAdjusted && "Weights cannot run away before the first adjustment");
  PrintFatalError(LastAdjusted->TheDef, "Runaway register unit weights: cannot balance register '" +
                                            LastAdjusted->getName() +
                                            "' against its allocatable classes");
}

} // namespace

void CodeGenRegBank::computeRegUnitWeights() {
  WeightBalancer Balancer(Registers, RegUnits);
  Balancer.computeUberSets(RegClasses);
  Balancer.balance();
}

unsigned CodeGenRegBank::getWeightOfUnits(const BitVector& Units) const {
  uint64_t Weight = 0;
  for (const unsigned Unit : Units.set_bits())
    Weight += RegUnits[Unit].Weight;
  if (!std::in_range<unsigned>(Weight))
    PrintFatalError("The weight of a register pressure set is out of range");
  return Weight;
}

} // namespace vorn
