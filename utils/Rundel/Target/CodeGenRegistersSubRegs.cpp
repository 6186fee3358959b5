// The passes that give every register its sub-registers, super-registers and units.

#include "Target/CodeGenRegisters.h"

#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Rundel/OutputText.h"

#include <ranges>
#include <utility>

namespace vorn {

CodeGenRegister::CodeGenRegister(const Record* R, unsigned Enum)
    : TheDef(R),
      EnumValue(Enum),
      CostPerUse(R->getValueAsInt("CostPerUse")),
      CoveredBySubRegs(R->getValueAsBit("CoveredBySubRegs")) {
  checkCppIdentifier(R->getName(), R, "register");
}

void CodeGenRegister::buildObjectGraph(CodeGenRegBank& Bank) {
  const auto Indices = TheDef->getValueAsListOfDefs("SubRegIndices");
  const auto Subs = TheDef->getValueAsListOfDefs("SubRegs");
  if (Indices.size() != Subs.size())
    PrintFatalError(TheDef, "SubRegs and SubRegIndices must have the same size");

  for (size_t I = 0; I != Subs.size(); ++I) {
    ExplicitSubRegIndices.push_back(Bank.getSubRegIdx(Indices[I]));
    ExplicitSubRegs.push_back(Bank.getReg(Subs[I]));
  }
  if (CoveredBySubRegs && !ExplicitSubRegs.empty())
    ExplicitSubRegs.front()->LeadingSuperRegs.push_back(this);

  for (const Record* Def : TheDef->getValueAsListOfDefs("Aliases")) {
    CodeGenRegister* Alias = Bank.getReg(Def);
    ExplicitAliases.push_back(Alias);
    Alias->ExplicitAliases.push_back(this);
  }
}

const CodeGenRegister::SubRegMap& CodeGenRegister::computeSubRegs(CodeGenRegBank& Bank) {
  // Setting the flag first ends the recursion in a cycle, which indexSubRegs then reports.
  if (std::exchange(SubRegsComplete, true))
    return SubRegs;

  const NestingGuard Guard(TheDef->getLoc());
  addExplicitSubRegs();
  inheritSubRegs(Bank);
  indexSubRegs();
  offerConcatIndices(Bank);
  computeRegUnits(Bank);
  return SubRegs;
}

void CodeGenRegister::addExplicitSubRegs() {
  HasDisjunctSubRegs = ExplicitSubRegs.size() > 1;
  for (size_t I = 0; I != ExplicitSubRegs.size(); ++I) {
    CodeGenSubRegIndex* Idx = ExplicitSubRegIndices[I];
    if (!SubRegs.emplace(Idx, ExplicitSubRegs[I]).second)
      PrintFatalError(TheDef,
                      "SubRegIndex " + Idx->Name + " appears twice in Register " + getName());
    SubReg2Idx.insert({ExplicitSubRegs[I], Idx});
  }
}

// A sub-register of a sub-register keeps its index if that is still free here. Otherwise it is an
// orphan, and takes a declared composite index or, failing that, a synthesized one.
void CodeGenRegister::inheritSubRegs(CodeGenRegBank& Bank) {
  SmallPtrSet<CodeGenRegister*, 8> Orphans;
  for (CodeGenRegister* Sub : ExplicitSubRegs) {
    for (const auto& [Idx, Reg] : Sub->computeSubRegs(Bank))
      if (!SubRegs.emplace(Idx, Reg).second)
        Orphans.insert(Reg);
    HasDisjunctSubRegs |= Sub->HasDisjunctSubRegs;
  }

  CodeGenRegBank::IndexList Indices = ExplicitSubRegIndices;
  for (size_t I = 0; I != Indices.size(); ++I) {
    const SubRegMap& Inner = SubRegs.at(Indices[I])->computeSubRegs(Bank);
    for (const auto& [InnerIdx, Composite] : Indices[I]->getComposites()) {
      const auto Part = Inner.find(InnerIdx);
      if (Part == Inner.end() || SubRegs.contains(Composite) || !Orphans.erase(Part->second))
        continue;
      SubRegs.emplace(Composite, Part->second);
      Indices.push_back(Composite);
    }
  }

  // Going backwards composes each orphan with the nearest index above it.
  for (; !Indices.empty() && !Orphans.empty(); Indices.pop_back())
    for (const auto& [InnerIdx, Reg] : SubRegs.at(Indices.back())->computeSubRegs(Bank))
      if (Orphans.erase(Reg))
        SubRegs[Bank.getCompositeSubRegIndex(Indices.back(), InnerIdx)] = Reg;
}

void CodeGenRegister::indexSubRegs() {
  for (const auto& [Idx, Sub] : SubRegs) {
    if (Sub == this)
      PrintFatalError(TheDef, "Register " + getName() + " has itself as a sub-register");
    if (!CoveredBySubRegs)
      Idx->AllSuperRegsCovered = false;

    const CodeGenSubRegIndex* Known = SubReg2Idx.insert({Sub, Idx}).first->second;
    if (Known != Idx)
      PrintFatalError(TheDef, "Sub-register can't have two names: " + Sub->getName() +
                                  " available as " + Idx->Name + " and " + Known->Name);
  }
}

// The index of a covered sub-register is the natural name for its parts side by side.
void CodeGenRegister::offerConcatIndices(CodeGenRegBank& Bank) const {
  for (size_t I = 0; I != ExplicitSubRegs.size(); ++I) {
    const CodeGenRegister* Sub = ExplicitSubRegs[I];
    if (!Sub->CoveredBySubRegs || Sub->ExplicitSubRegs.size() < 2)
      continue;
    CodeGenRegBank::IndexList Parts;
    for (const CodeGenRegister* Part : Sub->ExplicitSubRegs)
      Parts.push_back(findSubRegIndex(Part));
    Bank.addConcatSubRegIndex(Parts, ExplicitSubRegIndices[I]);
  }
}

void CodeGenRegister::computeRegUnits(CodeGenRegBank& Bank) {
  for (const CodeGenRegister* Sub : ExplicitSubRegs)
    RegUnits |= Sub->RegUnits;

  // The end of an alias that is computed first makes the unit for both.
  for (CodeGenRegister* Alias : ExplicitAliases) {
    if (Alias->SubRegsComplete)
      continue;
    const unsigned Unit = Bank.newRegUnit(this, Alias);
    RegUnits.set(Unit);
    Alias->RegUnits.set(Unit);
  }

  if (RegUnits.empty())
    RegUnits.set(Bank.newRegUnit(this));
  NativeRegUnits = RegUnits;
}

// A covered register whose parts all lie in this one is a sub-register too, though no record says
// so: the pair R1_R2 within the quad R0_R1_R2_R3.
void CodeGenRegister::computeSecondarySubRegs(CodeGenRegBank& Bank) {
  std::vector<std::pair<CodeGenSubRegIndex*, CodeGenRegister*>> Found;
  for (const auto& [Idx, Sub] : SubRegs) {
    for (CodeGenRegister* Candidate : Sub->LeadingSuperRegs) {
      if (Candidate == this || findSubRegIndex(Candidate))
        continue;
      const CodeGenRegBank::IndexList Parts = findPartIndices(*Candidate, Idx);
      if (Parts.size() >= 2)
        Found.emplace_back(Bank.getConcatSubRegIndex(Parts), Candidate);
    }
  }

  for (const auto& [Concat, Candidate] : Found)
    if (SubRegs.emplace(Concat, Candidate).second)
      SubReg2Idx.insert({Candidate, Concat});

  for (const auto& [Concat, Candidate] : Found)
    for (const auto& [InnerIdx, Reg] : Candidate->SubRegs)
      Concat->addComposite(InnerIdx, getSubRegIndex(Reg));
}

/// The indices under which this register holds the explicit sub-registers of `Whole`, the first of
/// which is at `FirstIdx`. Empty if it lacks one of them.
SmallVector<CodeGenSubRegIndex*, 8> CodeGenRegister::findPartIndices(
    const CodeGenRegister& Whole, CodeGenSubRegIndex* FirstIdx) const {
  CodeGenRegBank::IndexList Parts = {FirstIdx};
  for (const CodeGenRegister* Part : Whole.ExplicitSubRegs | std::views::drop(1)) {
    Parts.push_back(findSubRegIndex(Part));
    if (!Parts.back())
      return {};
  }
  return Parts;
}

void CodeGenRegister::computeSuperRegs(CodeGenRegBank& Bank) {
  if (std::exchange(SuperRegsComplete, true))
    return;

  // Finishing the sub-registers first leaves every super-register list in topological order.
  const NestingGuard Guard(TheDef->getLoc());
  for (const auto& [Idx, Sub] : SubRegs)
    Sub->computeSuperRegs(Bank);

  CodeGenRegBank::TopoSigId Id;
  for (const auto& [Idx, Sub] : SubRegs) {
    Id.push_back(Idx->EnumValue);
    Id.push_back(Sub->TopoSig);
    if (Sub->SuperRegs.empty() || Sub->SuperRegs.back() != this)
      Sub->SuperRegs.push_back(this);
  }
  TopoSig = Bank.getTopoSig(Id);
}

CodeGenSubRegIndex* CodeGenRegister::getSubRegIndex(const CodeGenRegister* Sub) const {
  if (CodeGenSubRegIndex* Idx = findSubRegIndex(Sub))
    return Idx;
  PrintFatalError(TheDef, "No SubRegIndex for " + Sub->getName() + " in " + getName());
}

void CodeGenRegister::addSubRegsPreOrder(SetVector<const CodeGenRegister*>& OSet) const {
  for (const CodeGenRegister* Sub : ExplicitSubRegs)
    if (OSet.insert(Sub))
      Sub->addSubRegsPreOrder(OSet);
  for (const auto& [Idx, Sub] : getSubRegs())
    OSet.insert(Sub);
}

unsigned CodeGenRegister::getWeight(const CodeGenRegBank& Bank) const {
  unsigned Weight = 0;
  for (const unsigned Unit : RegUnits)
    Weight += Bank.getRegUnits()[Unit].Weight;
  return Weight;
}

RegUnitIterator& RegUnitIterator::operator++() {
  if (++Unit == getReg()->RegUnits.end()) {
    Rest = Rest.slice(1);
    enterRegister();
  }
  return *this;
}

void RegUnitIterator::enterRegister() {
  while (isValid() && getReg()->RegUnits.empty())
    Rest = Rest.slice(1);
  if (isValid())
    Unit = getReg()->RegUnits.begin();
}

} // namespace vorn
