// Closes the register classes under the three questions that generated code must answer with a
// class: which members have a given sub-register, which belong to a second class as well, and which
// have their sub-register in a second class.
//
// A new class takes its name from the first question that needs it, so the order of visits shows in
// the output.

#include "Target/CodeGenRegisters.h"
#include "vorn/Rundel/Error.h"

#include <ranges>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace vorn {
namespace {

/// The classes that exist now, without those that are appended while the view is walked.
auto existing(std::list<CodeGenRegisterClass>& Classes) {
  return std::views::counted(Classes.begin(), Classes.size());
}

/// The sub-registers that the members of a class have at one index, which all of them must have.
class Projection {
public:
  Projection(const CodeGenRegBank& Bank, const CodeGenRegisterClass& RC, CodeGenSubRegIndex* Idx)
      : Subs(Bank.getRegisters().size() + 1), TopoSigs(Bank.getNumTopoSigs()) {
    for (const CodeGenRegister* Super : RC.Members) {
      const CodeGenRegister* Sub = Super->getSubRegs().at(Idx);
      Pairs.emplace_back(Super->EnumValue, Sub->EnumValue);
      Subs.set(Sub->EnumValue);
      TopoSigs.set(Sub->getTopoSig());
    }
  }

  /// The members whose sub-register is among `SomeSubs`.
  BitVector getSupersOf(const BitVector& SomeSubs) const {
    BitVector Supers(Subs.size());
    for (auto [Super, Sub] : Pairs)
      if (SomeSubs.test(Sub))
        Supers.set(Super);
    return Supers;
  }

  BitVector Subs;     ///< By register number.
  BitVector TopoSigs; ///< The signatures of `Subs`.

private:
  std::vector<std::pair<unsigned, unsigned>> Pairs;
};

} // namespace

void CodeGenRegBank::computeInferredRegisterClasses() {
  // The classes fall into generations. A visit matches a class against all that exist; at the end
  // of a generation, the visited classes are matched against those that have appeared since.
  size_t Visited = 0;
  size_t GenerationEnd = RegClasses.size();
  for (CodeGenRegisterClass& RC : RegClasses) {
    inferSubClassWithSubReg(&RC);
    inferCommonSubClass(&RC);
    inferMatchingSuperRegClass(&RC, 0);

    if (++Visited != GenerationEnd)
      continue;
    GenerationEnd = RegClasses.size();
    for (const CodeGenRegisterClass& Older : std::views::counted(RegClasses.begin(), Visited))
      inferMatchingSuperRegClass(&Older, Visited);
  }
}

void CodeGenRegBank::inferSubClassWithSubReg(CodeGenRegisterClass* RC) {
  std::map<const CodeGenSubRegIndex*, BitVector, LessEnumValue> MembersWith;
  for (const CodeGenRegister* Reg : RC->Members)
    for (auto [Idx, Sub] : Reg->getSubRegs())
      MembersWith.try_emplace(Idx, RC->MemberBits.size()).first->second.set(Reg->EnumValue);

  for (const auto& [Idx, Members] : MembersWith)
    RC->SubClassWithSubReg[Idx] =
        Members == RC->MemberBits
            ? RC
            : getOrCreateSubClass(RC, Members, Twine(RC->Name) + "_with_" + Idx->Name);
}

void CodeGenRegBank::inferCommonSubClass(const CodeGenRegisterClass* RC) {
  BitVector Common;
  for (const CodeGenRegisterClass& Other : existing(RegClasses)) {
    if (&Other == RC || !RC->MemberBits.anyCommon(Other.MemberBits))
      continue;
    Common = RC->MemberBits;
    Common &= Other.MemberBits;

    // The common class needs the more demanding of the two spill slots.
    const CodeGenRegisterClass* First = RC;
    const CodeGenRegisterClass* Second = &Other;
    if (std::tie(Second->SpillSize, Second->SpillAlignment) >
        std::tie(First->SpillSize, First->SpillAlignment))
      std::swap(First, Second);
    getOrCreateSubClass(First, Common, Twine(First->Name) + "_and_" + Second->Name);
  }
}

void CodeGenRegBank::inferMatchingSuperRegClass(const CodeGenRegisterClass* RC, size_t FirstSubRC) {
  if (FirstSubRC == RegClasses.size())
    return;

  for (CodeGenSubRegIndex& Idx : SubRegIndices) {
    if (RC->getSubClassWithSubReg(&Idx) != RC)
      continue;
    const Projection Parts(*this, *RC, &Idx);

    // Many classes cut the same registers out of the parts, and only the first can add a class.
    std::unordered_set<BitVector> SeenCuts;
    BitVector Cut;
    for (CodeGenRegisterClass& SubRC : existing(RegClasses) | std::views::drop(FirstSubRC)) {
      if (!SubRC.TopoSigs.anyCommon(Parts.TopoSigs))
        continue;
      Cut = Parts.Subs;
      Cut &= SubRC.MemberBits;
      if (Cut == Parts.Subs)
        SubRC.SuperRegClasses[&Idx].push_back(RC);
      else if (Cut.any() && SeenCuts.insert(Cut).second)
        getOrCreateSubClass(RC, Parts.getSupersOf(Cut),
                            Twine(RC->Name) + "_with_" + Idx.Name + "_in_" + SubRC.Name);
    }
  }
}

const CodeGenRegisterClass* CodeGenRegBank::getOrCreateSubClass(const CodeGenRegisterClass* RC,
                                                                const BitVector& Members,
                                                                const Twine& Name) {
  if (auto Known = Key2RC.find({&Members, RC->SpillSize, RC->SpillAlignment});
      Known != Key2RC.end())
    return Known->second;

  // A few dozen overlapping classes can have more intersections than any memory holds.
  if (RegClasses.size() >= MaxCount)
    PrintFatalError("Too many register classes.");

  const CodeGenRegisterClass& SubRC = RegClasses.emplace_back(*this, Name.str(), *RC, Members);
  Key2RC.emplace(SubRC.getKey(), &SubRC);
  return &SubRC;
}

} // namespace vorn
