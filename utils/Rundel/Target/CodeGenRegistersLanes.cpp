// Completes the composition of sub-register indices and derives the lane masks from it. Each leaf
// index owns one bit of a 32-bit mask; every other index covers the lanes of its composites.

#include "Target/CodeGenRegisters.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vorn {
namespace {

constexpr unsigned NumLanes = 32;
constexpr unsigned AllLanes = CodeGenSubRegIndex::AllLanes;

void assignLeafLanes(std::deque<CodeGenSubRegIndex>& Indices) {
  unsigned NextLane = 0;
  for (CodeGenSubRegIndex& Idx : Indices) {
    if (!Idx.isLeaf())
      continue;
    if (NextLane == NumLanes)
      PrintFatalError("Ran out of lanemask bits to represent subregister " + Idx.Name);
    Idx.LaneMask = 1u << NextLane++;
  }
}

/// Following `Idx` by a leaf moves that leaf's lane to another. Lanes that move equally far share a
/// step.
void computeLaneMaskTransform(CodeGenSubRegIndex& Idx) {
  auto& Steps = Idx.CompositionLaneMaskTransform;
  for (const auto& [Leaf, Composite] : Idx.getComposites()) {
    if (!Leaf->isLeaf())
      continue;
    if (!Composite->isLeaf())
      PrintFatalError(Composite->getLoc(), "SubRegIndex '" + Composite->Name + "' is '" + Idx.Name +
                                               "' followed by the leaf index '" + Leaf->Name +
                                               "', but has parts of its own");

    const unsigned FromLane = std::countr_zero(Leaf->LaneMask);
    const unsigned ToLane = std::countr_zero(Composite->LaneMask);
    const uint8_t RotateLeft = (NumLanes + ToLane - FromLane) % NumLanes;
    if (auto Step = std::ranges::find(Steps, RotateLeft, &MaskRolPair::RotateLeft);
        Step != Steps.end())
      Step->Mask |= Leaf->LaneMask;
    else
      Steps.push_back({Leaf->LaneMask, RotateLeft});
  }

  // A single rotation may as well apply to all lanes, which lets more indices share it.
  if (Steps.size() == 1)
    Steps.front().Mask = AllLanes;
  if (Steps.empty())
    Steps.push_back({AllLanes, 0});
}

} // namespace

unsigned CodeGenSubRegIndex::computeLaneMask() {
  if (LaneMask != 0)
    return LaneMask;
  if (std::exchange(ComputingLaneMask, true))
    PrintFatalError(Loc, "SubRegIndex '" + Name + "' is part of a cycle of composites");

  const NestingGuard Guard(Loc);
  unsigned Lanes = 0;
  for (const auto& [Inner, Composite] : Composed)
    Lanes |= Composite->computeLaneMask();
  assert(Lanes != 0 && "A leaf index has no lane");
  return LaneMask = Lanes;
}

void CodeGenRegBank::computeComposites() {
  // Registers of one signature imply the same compositions.
  BitVector Seen(getNumTopoSigs());
  for (const CodeGenRegister& Reg : Registers) {
    if (Seen.test(Reg.getTopoSig()))
      continue;
    Seen.set(Reg.getTopoSig());

    for (const auto& [Outer, Sub] : Reg.getSubRegs()) {
      for (const auto& [Inner, SubSub] : Sub->getSubRegs()) {
        CodeGenSubRegIndex* Composite = Reg.getSubRegIndex(SubSub);
        if (const CodeGenSubRegIndex* Previous = Outer->addComposite(Inner, Composite))
          PrintWarning("SubRegIndex " + Outer->getQualifiedName() + " and " +
                       Inner->getQualifiedName() + " compose ambiguously as " +
                       Previous->getQualifiedName() + " or " + Composite->getQualifiedName());
      }
    }
  }
}

void CodeGenRegBank::computeSubRegLaneMasks() {
  assignLeafLanes(SubRegIndices);
  for (CodeGenSubRegIndex& Idx : SubRegIndices)
    computeLaneMaskTransform(Idx);

  CoveringLanes = AllLanes;
  for (CodeGenSubRegIndex& Idx : SubRegIndices) {
    const unsigned Lanes = Idx.computeLaneMask();
    if (!Idx.AllSuperRegsCovered)
      CoveringLanes &= ~Lanes;
  }

  for (CodeGenRegisterClass& RC : RegClasses) {
    unsigned Lanes = 0;
    for (const auto& [Idx, SubRC] : RC.SubClassWithSubReg)
      Lanes |= Idx->LaneMask;
    RC.LaneMask = Lanes != 0 ? Lanes : AllLanes;
  }
}

void CodeGenRegBank::computeRegUnitLaneMasks() {
  // The lanes of each unit within the current register; all 0 again when that is done.
  std::vector<unsigned> UnitLanes(RegUnits.size());
  for (CodeGenRegister& Reg : Registers) {
    for (const auto& [Idx, Sub] : Reg.getSubRegs())
      if (Sub->getSubRegs().empty())
        for (const unsigned Unit : Sub->RegUnits)
          UnitLanes[Unit] |= Idx->LaneMask;
    for (const unsigned Unit : Reg.RegUnits)
      Reg.RegUnitLaneMasks.push_back(std::exchange(UnitLanes[Unit], 0));
  }
}

} // namespace vorn
