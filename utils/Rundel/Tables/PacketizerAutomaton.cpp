// Builds the packetizer's automaton by subset construction, and traces how.

#include "Tables/PacketizerAutomaton.h"

#include "EmitterSupport.h"
#include "vorn/ADT/Hashing.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

// Turns a list of instruction classes into a deterministic automaton whose states are sets of
// resource masks. DFABuilder takes state numbers off a work list and asks UnitAllocator which
// masks can follow for each class. It then looks the resulting set up in a table, which yields a
// known number or a new one that joins the list, until the list is empty. With no combos and the
// single class {3}, the sets are {0}, then {1, 2}, then {3}, where the class no longer fits.
#define DEBUG_TYPE "dfa-emitter"

namespace vorn {
namespace {

/// Resource states, ascending.
using ResourceStates = std::vector<uint16_t>;

std::string describeStates(const ResourceStates& States) {
  return "StateInfo: " + join(States, ", ", toHexLiteral);
}

/// Works out the resource states that adding an instruction to a packet can lead to.
class UnitAllocator {
public:
  // One mark for each of the 65536 masks of 16 bits. Masks index this table directly, so no class
  // or combo may use a higher bit.
  explicit UnitAllocator(const ComboMasks& Combos)
      : Combos(Combos), LastReached(1 << DFA_MAX_RESOURCES) {}

  /// A quick test that looks at each stage alone: when it fails, the class cannot be added.
  bool canMaybeAddInsnClass(const InsnClass& Class, const ResourceStates& States) const;
  /// Empty when the class does not fit.
  ResourceStates AddInsnClass(const InsnClass& Class, const ResourceStates& States);

private:
  bool hasFreeUnit(unsigned StageMask, unsigned State) const;
  void AddInsnClassStages(const InsnClass& Class, unsigned Stage, unsigned Previous);
  void addResult(unsigned State);

  const ComboMasks& Combos;
  ResourceStates Result;

  // Each resource state that a search starts from is a new round. Marking states with the round
  // that last reached them gives sets that never need clearing.
  std::vector<uint64_t> LastReached;
  // Searches count from 1, so a mark of 0 means never reached.
  uint64_t Round = 0;
  uint64_t FirstRoundOfResult = 0;
};

// All stages must pass on the same state. They do not see each other's units: without combos,
// class {1, 1} passes on state 0, and only AddInsnClass finds that it does not fit.
bool UnitAllocator::canMaybeAddInsnClass(const InsnClass& Class,
                                         const ResourceStates& States) const {
  return std::ranges::any_of(States, [&](unsigned State) {
    return std::ranges::all_of(Class, [&](unsigned Mask) { return hasFreeUnit(Mask, State); });
  });
}

// Combos count only for a mask of one bit; a choice of units passes as soon as one is free, and
// the full search settles the rest. If unit 0 has combo 6, mask 1 fails on state 2 although the
// unit itself is free. A mask of 0 fails on every state.
bool UnitAllocator::hasFreeUnit(unsigned StageMask, unsigned State) const {
  if ((StageMask & ~State) == 0)
    return false;
  const unsigned Combo = std::has_single_bit(StageMask) ? Combos[std::countr_zero(StageMask)] : 0;
  if ((Combo & State) == 0)
    return true;
  DEBUG(dbgs() << "\tSkipped canMaybeAdd " << toHexLiteral(State) << " - combo op "
               << toHexLiteral(StageMask) << " (" << toHexLiteral(Combo)
               << ") cannot be scheduled\n");
  return false;
}

// The class needs at least one stage, since the search starts at its last index and works down to
// stage 0.
ResourceStates UnitAllocator::AddInsnClass(const InsnClass& Class, const ResourceStates& States) {
  Result.clear();
  FirstRoundOfResult = Round + 1;
  for (const unsigned State : States) {
    DEBUG(dbgs() << "  thisState: " << toHexLiteral(State) << '\n');
    ++Round;
    AddInsnClassStages(Class, Class.size() - 1, State);
  }
  // The sets serve as keys that are compared element by element, so equal sets must have equal
  // order.
  std::ranges::sort(Result);
  return Result;
}

/// Tries each unit of `Stage`, and with it the stages before.
void UnitAllocator::AddInsnClassStages(const InsnClass& Class, unsigned Stage, unsigned Previous) {
  const unsigned Indent = 2 * (Class.size() - Stage + 1);
  DEBUG(dbgs().indent(Indent) << "AddInsnClassStages " << Stage << " ("
                              << toHexLiteral(Class[Stage]) << ") from " << describeInsnClass(Class)
                              << '\n');
  // Clears the lowest set bit each time: 6 tries bit 1, then 4 tries bit 2, then 0 ends the loop.
  for (unsigned Untried = Class[Stage]; Untried != 0; Untried &= Untried - 1) {
    const unsigned Bit = std::countr_zero(Untried);
    const unsigned Unit = 1u << Bit;
    const unsigned Combo = Combos[Bit];
    if (Combo & Previous) {
      DEBUG(dbgs() << "\tSkipped Add " << toHexLiteral(Previous) << " - combo op "
                   << toHexLiteral(Unit) << " (" << toHexLiteral(Combo)
                   << ") cannot be scheduled\n");
      continue;
    }

    const unsigned Next = Previous | Unit | Combo;
    DEBUG(dbgs().indent(Indent + 2)
          << toHexLiteral(Previous) << " | " << toHexLiteral(Unit)
          << (Combo ? " | " + toHexLiteral(Combo) : "") << " = " << toHexLiteral(Next) << ' ');
    // Since a combo that overlaps was skipped above, this holds only for a unit without a combo
    // that is already in use.
    if (Next == Previous) {
      DEBUG(dbgs() << "\tSkipped Add - no " << (Stage ? "" : "final ") << "resources available\n");
    } else if (Stage == 0) {
      addResult(Next);
    } else {
      DEBUG(dbgs() << '\n');
      AddInsnClassStages(Class, Stage - 1, Next);
    }
  }
}

void UnitAllocator::addResult(unsigned State) {
  const uint64_t Reached = std::exchange(LastReached[State], Round);
  if (Reached == Round)
    DEBUG(dbgs() << "\tSkipped Add - state already seen\n");
  else
    DEBUG(dbgs() << "\tResultingResourceState: " << toHexLiteral(State) << '\n');
  // Adds a state once per call, even if several starting states lead to it. If the call's rounds
  // are 6 and 7, a state reached in both has mark 6 the second time: new to round 7, but already
  // in the result.
  if (Reached < FirstRoundOfResult)
    Result.push_back(State);
}

/// Finds all states that can be reached from the empty packet, with their transitions.
class DFABuilder {
public:
  DFABuilder(ArrayRef<InsnClass> Classes, const ComboMasks& Combos);

  DFA build();

private:
  /// A class to try, and its rank among the distinct classes.
  struct Candidate {
    // Points into the caller's array, which must outlive the builder.
    const InsnClass* Class;
    unsigned Rank;
  };

  std::pair<unsigned, bool> findOrAddState(ResourceStates States);
  void addTransitions(unsigned State);
  std::optional<unsigned> findNextState(const ResourceStates& From, const InsnClass& Class);

  UnitAllocator Allocator;
  std::vector<Candidate> Candidates;
  /// By rank.
  std::vector<DFAInput> Inputs;
  std::unordered_map<ResourceStates, unsigned, RangeHash> StateNumbers;
  /// By number: the keys of `StateNumbers`.
  std::vector<const ResourceStates*> StateInfo;
  std::vector<unsigned> WorkList;
  DFA Automaton;
};

DFABuilder::DFABuilder(ArrayRef<InsnClass> Classes, const ComboMasks& Combos) : Allocator(Combos) {
  std::map<InsnClass, unsigned> Ranks;
  for (const InsnClass& Class : Classes)
    Ranks.try_emplace(Class);
  // Ranks follow the order of the vectors, not of the inputs: {1, 1} comes before {2}, though its
  // input 0x10001 is larger. They can be given only once all classes are entered.
  for (auto& [Class, Rank] : Ranks) {
    Rank = Inputs.size();
    Inputs.push_back(getDFAInsnInput(Class));
  }

  // Trying a class again changes nothing, but the trace accounts for every itinerary entry.
  bool KeepRepeats = false;
  DEBUG(KeepRepeats = true);
  std::vector<bool> IsListed(Ranks.size());
  for (const InsnClass& Class : Classes) {
    const unsigned Rank = Ranks[Class];
    if (KeepRepeats || !IsListed[Rank])
      Candidates.push_back({&Class, Rank});
    IsListed[Rank] = true;
  }
}

DFA DFABuilder::build() {
  findOrAddState({0});
  while (!WorkList.empty()) {
    const unsigned State = WorkList.back();
    WorkList.pop_back();
    addTransitions(State);
  }
  // Moves the member out, so a builder is good for one build.
  return std::move(Automaton);
}

/// The number of the state, and whether it is new.
std::pair<unsigned, bool> DFABuilder::findOrAddState(ResourceStates States) {
  // The next free number is the count of states so far. StateInfo and Automaton must grow
  // together, as both are indexed by it.
  const auto [Entry, IsNew] = StateNumbers.try_emplace(std::move(States), StateInfo.size());
  if (IsNew) {
    // The address stays valid when the map rehashes, because an unordered_map does not move its
    // elements.
    StateInfo.push_back(&Entry->first);
    Automaton.emplace_back();
    WorkList.push_back(Entry->second);
  }
  return {Entry->second, IsNew};
}

void DFABuilder::addTransitions(unsigned State) {
  const ResourceStates& From = *StateInfo[State];
  DEBUG(dbgs() << "---------------------\n"
               << "Processing state: " << State << " - " << describeStates(From) << '\n');

  // Results are gathered by rank first, so that states are numbered in the order of the candidates
  // while transitions are written in the order of ranks. Finding states can also reallocate
  // Automaton, so no reference to its row is held meanwhile.
  std::vector<std::optional<unsigned>> NextStates(Inputs.size());
  for (size_t Idx = 0; Idx != Candidates.size(); ++Idx) {
    const auto [Class, Rank] = Candidates[Idx];
    DEBUG(dbgs() << Idx << ' ' << describeInsnClass(*Class) << '\n');
    if (!NextStates[Rank])
      NextStates[Rank] = findNextState(From, *Class);
  }
  for (size_t Rank = 0; Rank != Inputs.size(); ++Rank)
    if (NextStates[Rank])
      Automaton[State].push_back({Inputs[Rank], *NextStates[Rank]});
}

std::optional<unsigned> DFABuilder::findNextState(const ResourceStates& From,
                                                  const InsnClass& Class) {
  if (!Allocator.canMaybeAddInsnClass(Class, From))
    return std::nullopt;
  ResourceStates To = Allocator.AddInsnClass(Class, From);
  if (To.empty()) {
    DEBUG(dbgs() << "  Skipped - no new states generated\n");
    return std::nullopt;
  }
  DEBUG(dbgs() << '\t' << describeStates(To) << '\n');
  const auto [State, IsNew] = findOrAddState(std::move(To));
  // The set was moved from above, so the trace reads the stored key.
  DEBUG(dbgs() << (IsNew ? "\tAccepted new state: " : "\tFound existing state: ") << State << " - "
               << describeStates(*StateInfo[State]) << '\n');
  return State;
}

} // namespace

// Each mask must fit 16 bits, or it would run into its neighbour; four of them fill the 64 bits.
// Class {1, 6} gives 0x10006.
DFAInput getDFAInsnInput(const InsnClass& Class) {
  assert(Class.size() <= DFA_MAX_RESTERMS && "Exceeded maximum number of DFA terms");
  DFAInput Input = 0;
  for (const unsigned Mask : Class)
    Input = (Input << DFA_MAX_RESOURCES) | Mask;
  return Input;
}

std::string describeInsnClass(const InsnClass& Class) {
  return "InsnClass: " + join(Class, ", ", toHexLiteral) +
         " (input: " + toHexLiteral(getDFAInsnInput(Class)) + ")";
}

DFA buildDFA(ArrayRef<InsnClass> Classes, const ComboMasks& Combos) {
  return DFABuilder(Classes, Combos).build();
}

} // namespace vorn
