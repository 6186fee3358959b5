// Gathers the write resources, read advances and processor resources of each processor model.

#include "Target/CodeGenSchedule.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>

// Works out which write resources, read advances and processor resources each processor model has
// to know. The operands of the scheduling classes are followed through their aliases first, then
// the records that name a model are added, while sets of known records keep repeats out of the
// lists. A write resource also brings in its processor resources with their super-resources.
// Sorting, numbering and the check of the groups come last, as they need the complete lists.
#define DEBUG_TYPE "subtarget-emitter"

namespace vorn {
namespace {

/// Lists each record by its name, or by that of its field `TypeField` if it is a `TypedClass`.
void dumpCosts(const RecVec& Defs, StringRef TypedClass, StringRef TypeField) {
  for (const Record* Def : Defs)
    dbgs() << (Def->isSubClassOf(TypedClass) ? Def->getValueAsDef(TypeField) : Def)->getName()
           << ' ';
}

void dumpResources(const CodeGenProcModel& PM) {
  PM.dump();
  dbgs() << "WriteResDefs: ";
  dumpCosts(PM.WriteResDefs, "WriteRes", "WriteType");
  dbgs() << "\nReadAdvanceDefs: ";
  dumpCosts(PM.ReadAdvanceDefs, "ReadAdvance", "ReadType");
  dbgs() << "\nProcResourceDefs: ";
  for (const Record* Def : PM.ProcResourceDefs)
    dbgs() << Def->getName() << ' ';
  dbgs() << '\n';
}

// The supergroup may be A or B itself: for P0 P1 and P0 P1 P5, the second contains both.
bool hasSuperGroup(const ProcResGroup& A, const ProcResGroup& B, ArrayRef<ProcResGroup> Groups) {
  return std::ranges::any_of(Groups, [&](const ProcResGroup& Group) {
    return Group.containsAll(A.getMembers()) && Group.containsAll(B.getMembers());
  });
}

// Groups may share members only if some group holds all members of both. P0 P1 and P1 P5 overlap
// in P1, so they need a group with P0, P1 and P5.
void verifyProcResourceGroups(const CodeGenProcModel& PM) {
  const std::vector<ProcResGroup>& Groups = PM.ProcResGroups;
  for (auto A = Groups.begin(); A != Groups.end(); ++A) {
    for (auto B = A + 1; B != Groups.end(); ++B) {
      const RecVec& Members = A->getMembers();
      const bool Overlap = std::ranges::find_first_of(Members, B->getMembers()) != Members.end();
      if (Overlap && !hasSuperGroup(*A, *B, Groups))
        PrintFatalError(A->TheDef, "proc resource group overlaps with " + B->TheDef->getName() +
                                       " but no supergroup contains both.");
    }
  }
}

} // namespace

// Reads the field at the first call and keeps the result, since the group check goes through the
// members again for pair after pair.
const RecVec& ProcResGroup::getMembers() const {
  if (!Members)
    Members = TheDef->getValueAsListOfDefs("Resources");
  return *Members;
}

bool ProcResGroup::containsAll(ArrayRef<Record*> Resources) const {
  const RecVec& Own = getMembers();
  return std::ranges::all_of(Resources, [&](const Record* Resource) {
    return std::ranges::find(Own, Resource) != Own.end();
  });
}

// An index of 0 covers two cases: a record the model never got, and one that addResource has
// entered but numberResources has not yet numbered.
unsigned CodeGenProcModel::getProcResourceIdx(const Record* ResDef) const {
  const unsigned Idx = ProcResourceIndices.lookup(ResDef);
  if (Idx == 0)
    PrintFatalError(ResDef,
                    "ProcResource def is not included in the ProcResources list for " + ModelName);
  return Idx;
}

// Must run once, after the last addition: a second run would list the groups twice, and a later
// resource would keep the index 0. Numbers start at 1 and follow the sorted order, not the order
// of discovery.
void CodeGenProcModel::numberResources() {
  for (RecVec* Defs : {&WriteResDefs, &ReadAdvanceDefs, &ProcResourceDefs})
    std::ranges::stable_sort(*Defs, LessRecord());
  unsigned Idx = 0;
  for (Record* Def : ProcResourceDefs) {
    ProcResourceIndices[Def] = ++Idx;
    if (Def->isSubClassOf("ProcResGroup"))
      ProcResGroups.push_back({Def});
  }
}

void CodeGenSchedModels::collectProcResources() {
  DenseSet<const Record*> SeenItinClasses;
  for (const CodeGenSchedClass& SC : SchedClasses) {
    if (SC.isInferred())
      collectRWResources(SC.Writes, SC.Reads, SC.ProcIndices);
    else if (SeenItinClasses.insert(SC.ItinClassDef).second)
      collectItinProcResources(SC.ItinClassDef);
  }
  collectDeclaredResources();

  for (CodeGenProcModel& PM : ProcModels) {
    PM.numberResources();
    DEBUG(dumpResources(PM));
    verifyProcResourceGroups(PM);
  }
}

/// Adds the records that name their model themselves, whether or not a class uses them.
void CodeGenSchedModels::collectDeclaredResources() {
  for (const char* ClassName : {"WriteRes", "SchedWriteRes"})
    for (Record* Def : Records.getAllDerivedDefinitions(ClassName))
      addWriteRes(Def, getProcModel(Def).Index);

  for (Record* Def : Records.getAllDerivedDefinitions("ReadAdvance"))
    addReadAdvance(Def, getProcModel(Def).Index);
  // Without a model, such a record is not added here; it counts only for the processors of the
  // classes that use it.
  for (Record* Def : Records.getAllDerivedDefinitions("SchedReadAdvance"))
    if (const std::optional<unsigned> PIdx = getOptionalProcIdx(Def))
      addReadAdvance(Def, *PIdx);

  // Groups are added even if no write uses them, so that verifyProcResourceGroups can find them as
  // supergroups.
  for (Record* Def : Records.getAllDerivedDefinitions("ProcResGroup"))
    if (const std::optional<unsigned> PIdx = getOptionalProcIdx(Def))
      ProcModels[*PIdx].addResource(Def);
}

void CodeGenSchedModels::collectItinProcResources(const Record* ItinClassDef) {
  for (const auto& [ProcIdx, Def] : getItinRWs(ItinClassDef)) {
    IdxVec Writes, Reads;
    findOverrideRWs(Def, Writes, Reads);
    collectRWResources(Writes, Reads, ProcIdx);
  }
}

void CodeGenSchedModels::collectRWResources(ArrayRef<unsigned> Writes, ArrayRef<unsigned> Reads,
                                            ArrayRef<unsigned> ProcIndices) {
  ExpansionPath Path;
  for (const unsigned Idx : Writes)
    collectRWResources(getSchedWrite(Idx), ProcIndices, Path);
  for (const unsigned Idx : Reads)
    collectRWResources(getSchedRead(Idx), ProcIndices, Path);
}

void CodeGenSchedModels::collectRWResources(const CodeGenSchedRW& RW,
                                            ArrayRef<unsigned> ProcIndices, ExpansionPath& Path) {
  const ExpansionLevel Level(RW, Path);
  // An implied sequence has no record to add. Records of other classes add nothing themselves, but
  // their aliases may.
  if (RW.TheDef && RW.TheDef->isSubClassOf(RW.IsRead ? "SchedReadAdvance" : "SchedWriteRes")) {
    for (const unsigned PIdx : ProcIndices) {
      if (RW.IsRead)
        addReadAdvance(RW.TheDef, PIdx);
      else
        addWriteRes(RW.TheDef, PIdx);
    }
  }

  for (const Record* AliasDef : RW.Aliases) {
    const std::optional<unsigned> AliasProcIdx = getOptionalProcIdx(AliasDef);
    // An alias with a model counts for that processor alone, whatever ProcIndices holds. The view
    // of one element points into AliasProcIdx, so that must stay a variable which outlives the
    // calls below.
    const ArrayRef<unsigned> AliasProcs =
        AliasProcIdx ? ArrayRef<unsigned>(*AliasProcIdx) : ProcIndices;
    IdxVec Leaves;
    expandRWSequence(getAliasTarget(AliasDef).Index, Leaves, RW.IsRead);
    // A repeated sequence gives the same leaf many times; one visit is enough, as a second would
    // add nothing.
    DenseSet<unsigned> Collected;
    for (const unsigned Leaf : Leaves)
      if (Collected.insert(Leaf).second)
        collectRWResources(getSchedRW(Leaf, RW.IsRead), AliasProcs, Path);
  }
}

void CodeGenSchedModels::addWriteRes(Record* WriteResDef, unsigned PIdx) {
  if (PIdx == AllProcessors)
    PrintFatalError(WriteResDef, "The write resources '" + WriteResDef->getName() +
                                     "' are used outside any processor's machine model");
  CodeGenProcModel& PM = ProcModels[PIdx];
  if (!PM.KnownWriteRes.insert(WriteResDef).second)
    return;
  PM.WriteResDefs.push_back(WriteResDef);
  for (Record* ResKind : WriteResDef->getValueAsListOfDefs("ProcResources"))
    addProcResource(ResKind, PM);
}

void CodeGenSchedModels::addReadAdvance(Record* ReadAdvanceDef, unsigned PIdx) {
  CodeGenProcModel& PM = ProcModels[PIdx];
  if (PM.KnownReadAdvances.insert(ReadAdvanceDef).second)
    PM.ReadAdvanceDefs.push_back(ReadAdvanceDef);
}

/// Adds a resource and its chain of super-resources.
void CodeGenSchedModels::addProcResource(Record* ResKind, CodeGenProcModel& PM) {
  // Stops at the first resource the model already has, since its chain was added along with it.
  // That also ends a chain that loops. Super may name a kind, so each step resolves it to the
  // units of this model.
  while (ResKind) {
    Record* Units = findProcResUnits(ResKind, PM);
    if (!PM.addResource(Units) || Units->isSubClassOf("ProcResGroup"))
      return;
    ResKind = getOptionalDef(Units, "Super");
  }
}

bool CodeGenProcModel::addResource(Record* ResDef) {
  const bool IsNew = ProcResourceIndices.insert({ResDef, 0}).second;
  if (IsNew)
    ProcResourceDefs.push_back(ResDef);
  return IsNew;
}

// Files all units by kind at the first call, so that later calls need no scan. A kind without
// units gets an empty list.
const RecVec& CodeGenSchedModels::getUnitsOfKind(const Record* ResKind) const {
  if (!UnitsByKind) {
    UnitsByKind.emplace();
    for (Record* Units : Records.getAllDerivedDefinitions("ProcResourceUnits"))
      (*UnitsByKind)[Units->getValueAsDef("Kind")].push_back(Units);
  }
  return (*UnitsByKind)[ResKind];
}

// Turns a kind into the one entry that the model has for it. With units of a kind in models A and
// B, a call for B takes those of B; none, or two in the same model, is fatal. Units given directly
// are returned without a look at their model.
Record* CodeGenSchedModels::findProcResUnits(Record* ResKind, const CodeGenProcModel& PM) const {
  if (ResKind->isSubClassOf("ProcResourceUnits"))
    return ResKind;

  Record* Found = nullptr;
  // Units always belong to a model; a group without one belongs to none.
  const auto Consider = [&](Record* Candidate, bool MayHaveNoModel) {
    const Record* ModelDef = MayHaveNoModel ? getOptionalDef(Candidate, "SchedModel")
                                            : Candidate->getValueAsDef("SchedModel");
    if (!ModelDef || ModelDef != PM.ModelDef)
      return;
    if (Found)
      PrintFatalError(Candidate,
                      "Multiple ProcessorResourceUnits associated with " + ResKind->getName());
    Found = Candidate;
  };
  for (Record* Units : getUnitsOfKind(ResKind))
    Consider(Units, /*MayHaveNoModel=*/false);
  if (ResKind->isSubClassOf("ProcResGroup"))
    Consider(ResKind, /*MayHaveNoModel=*/true);
  if (!Found)
    PrintFatalError(ResKind, "No ProcessorResources associated with " + ResKind->getName());
  return Found;
}

} // namespace vorn
