// Gives every instruction its scheduling class: first by its itinerary class, writes and reads,
// then splitting those classes until an InstRW record names either all of a class or none of it.

#include "Target/CodeGenSchedule.h"

#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/StringSet.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <iterator>
#include <utility>

#define DEBUG_TYPE "subtarget-emitter"

namespace vorn {
namespace {

/// The instructions of one InstRW record that are in the same class.
struct InstrGroup {
  unsigned ClassIdx;
  RecVec Instrs;
};

/// The groups come in order of first appearance.
std::vector<InstrGroup> groupByClass(const RecVec& Instrs,
                                     const DenseMap<const Record*, unsigned>& InstrClassMap) {
  std::vector<InstrGroup> Groups;
  DenseMap<unsigned, unsigned> GroupOfClass;
  for (Record* Inst : Instrs) {
    const auto Class = InstrClassMap.find(Inst);
    if (Class == InstrClassMap.end())
      PrintFatalError(Inst, "No sched class for instruction.");
    const auto [Group, IsNew] = GroupOfClass.insert({Class->second, Groups.size()});
    if (IsNew)
      Groups.push_back({Class->second, {}});
    Groups[Group->second].Instrs.push_back(Inst);
  }
  return Groups;
}

/// Keeps `Name` if it is not in `Kept` yet, or else gives it the first suffix "_1", "_2", ... that
/// is in neither set; enters the result into `Kept`.
void chooseFreeName(std::string& Name, StringSet& Kept, const StringSet& Taken) {
  if (Kept.insert(Name).second)
    return;
  for (unsigned Suffix = 1;; ++Suffix) {
    std::string Candidate = Name + "_" + utostr(Suffix);
    if (!Taken.contains(Candidate) && Kept.insert(Candidate).second) {
      Name = std::move(Candidate);
      return;
    }
  }
}

void dumpOverride(const char* Action, const CodeGenSchedClass& SC, const Record* InstRWDef) {
  dbgs() << "InstRW: " << Action << " SC " << SC.Index << ':' << SC.Name << " on "
         << InstRWDef->getValueAsDef("SchedModel")->getName() << '\n';
}

void dumpOperandNames(const CodeGenSchedModels& SchedModels, const IdxVec& Writes,
                      const IdxVec& Reads) {
  for (const unsigned Idx : Writes)
    dbgs() << ' ' << SchedModels.getSchedWrite(Idx).Name;
  for (const unsigned Idx : Reads)
    dbgs() << ' ' << SchedModels.getSchedRead(Idx).Name;
  dbgs() << '\n';
}

void dumpOperands(const CodeGenSchedModels& SchedModels, const IdxVec& Indices, bool IsRead) {
  ListSeparator NextLine("\n          ");
  for (const unsigned Idx : Indices) {
    dbgs() << NextLine;
    SchedModels.getSchedRW(Idx, IsRead).dump();
  }
}

} // namespace

void CodeGenSchedClass::dump(const CodeGenSchedModels* SchedModels) const {
  dbgs() << "SCHEDCLASS " << Index << ':' << Name << "\n  Writes: ";
  dumpOperands(*SchedModels, Writes, /*IsRead=*/false);
  dbgs() << "\n  Reads: ";
  dumpOperands(*SchedModels, Reads, /*IsRead=*/true);
  dbgs() << "\n  ProcIdx: " << formatIndices(ProcIndices) << '\n';
  if (isVariant())
    dbgs() << "\n Transitions for Proc ";
  for (const CodeGenSchedTransition& Transition : Transitions)
    dbgs() << formatIndices(Transition.ProcIndices);
}

unsigned CodeGenSchedModels::getSchedClassIdx(const CodeGenInstruction& Inst) const {
  return InstrClassMap.lookup(Inst.TheDef);
}

void CodeGenSchedModels::collectSchedClasses() {
  const IdxVec Everywhere = {AllProcessors};
  addSchedClass(getReservedDef("NoItinerary"), {}, {}, Everywhere);
  SchedClasses.front().Name = "NoInstrModel";

  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum()) {
    Record* ItinClassDef = Inst->TheDef->getValueAsDef("Itinerary");
    IdxVec Writes, Reads;
    if (hasSchedRW(*Inst))
      findRWs(Inst->TheDef->getValueAsListOfDefs("SchedRW"), Writes, Reads);
    InstrClassMap[Inst->TheDef] = addSchedClass(ItinClassDef, Writes, Reads, Everywhere);
  }

  // The classes of InstRW records get free names as they come, so that the trace shows them.
  StringSet ClassNames = uniqueSchedClassNames();
  DenseMap<unsigned, unsigned> ClassSizes;
  for (Record* InstRWDef : getSortedDefs(Records, "InstRW"))
    createInstRWClass(InstRWDef, ClassSizes, ClassNames);
  NumInstrSchedClasses = SchedClasses.size();

  DEBUG(for (const CodeGenInstruction* Inst : Target.getInstrsByEnum()) dumpInstrSchedInfo(*Inst));
}

unsigned CodeGenSchedModels::addSchedClass(Record* ItinClassDef, const IdxVec& OperWrites,
                                           const IdxVec& OperReads, const IdxVec& ProcIndices) {
  const auto [Entry, IsNew] =
      ClassIndices.try_emplace({ItinClassDef, OperWrites, OperReads}, SchedClasses.size());
  if (IsNew) {
    CodeGenSchedClass& SC = SchedClasses.emplace_back();
    SC.Index = Entry->second;
    SC.Name = createSchedClassName(ItinClassDef, OperWrites, OperReads);
    SC.ItinClassDef = ItinClassDef;
    SC.Writes = OperWrites;
    SC.Reads = OperReads;
  }

  IdxVec& Known = SchedClasses[Entry->second].ProcIndices;
  IdxVec Union;
  std::ranges::set_union(Known, ProcIndices, std::back_inserter(Union));
  Known = std::move(Union);
  return Entry->second;
}

std::string CodeGenSchedModels::createSchedClassName(const Record* ItinClassDef,
                                                     ArrayRef<unsigned> OperWrites,
                                                     ArrayRef<unsigned> OperReads) const {
  std::string Name;
  if (ItinClassDef && ItinClassDef->getName() != "NoItinerary")
    Name = ItinClassDef->getName();
  for (const unsigned Idx : OperWrites)
    Name += (Name.empty() ? "" : "_") + getSchedWrite(Idx).Name;
  for (const unsigned Idx : OperReads)
    Name += '_' + getSchedRead(Idx).Name;
  return Name;
}

/// `ClassSizes` holds the number of instructions in each class that has InstRW records.
void CodeGenSchedModels::createInstRWClass(Record* InstRWDef,
                                           DenseMap<unsigned, unsigned>& ClassSizes,
                                           StringSet& ClassNames) {
  const RecVec& Instrs = *Sets.expand(InstRWDef);
  if (Instrs.empty())
    PrintFatalError(InstRWDef, "No matching instruction opcodes");

  for (const auto& [OldIdx, Group] : groupByClass(Instrs, InstrClassMap)) {
    CodeGenSchedClass& Old = SchedClasses[OldIdx];
    if (ClassSizes.lookup(OldIdx) == Group.size()) {
      // There is no test for overlap on this path, and existing descriptions rely on that.
      Old.InstRWs.push_back(InstRWDef);
      DEBUG(dumpOverride("Reuse", Old, InstRWDef));
      continue;
    }
    if (!Old.InstRWs.empty())
      ClassSizes[OldIdx] -= Group.size();
    ClassSizes[SchedClasses.size()] = Group.size();
    splitSchedClass(OldIdx, Group, InstRWDef, ClassNames);
  }
}

/// Moves `Instrs` to a new class, which is like their old one but for `InstRWDef`.
void CodeGenSchedModels::splitSchedClass(unsigned OldIdx, const RecVec& Instrs, Record* InstRWDef,
                                         StringSet& ClassNames) {
  CodeGenSchedClass SC = SchedClasses[OldIdx];
  SC.Index = SchedClasses.size();
  SC.Name = join(Instrs, "_", &Record::getName);
  // A name joined from instructions is ours even where it spells an itinerary class's own.
  chooseFreeName(SC.Name, ClassNames, ClassNames);
  DEBUG(dumpOverride("New", SC, InstRWDef));

  const Record* ModelDef = InstRWDef->getValueAsDef("SchedModel");
  for (const Record* Earlier : SC.InstRWs)
    if (Earlier->getValueAsDef("SchedModel") == ModelDef)
      PrintFatalError(InstRWDef, "Overlapping InstRW def " + Instrs.front()->getName() +
                                     " also matches " +
                                     Earlier->getValueInit("Instrs")->getAsString());
  SC.InstRWs.push_back(InstRWDef);

  for (const Record* Inst : Instrs)
    InstrClassMap[Inst] = SC.Index;
  SchedClasses.push_back(std::move(SC));
}

/// The classes of instructions are enumerated by name. A name that is one itinerary class's own
/// stays as it is; one that is joined from several records is ours, and when it meets one that
/// came before, or the end of the enumeration, it gets the first suffix "_1", "_2", ... that no
/// class of instructions has. Returns the names in use, which all later ones must avoid.
StringSet CodeGenSchedModels::uniqueSchedClassNames() {
  constexpr StringRef ListEnd = "SCHED_LIST_END";
  const auto IsOwnName = [](const CodeGenSchedClass& SC) {
    return SC.Index == 0 || (SC.Writes.empty() && SC.Reads.empty() && SC.ItinClassDef &&
                             SC.Name == SC.ItinClassDef->getName());
  };
  StringSet Taken, Kept;
  Taken.insert(ListEnd);
  Kept.insert(ListEnd);
  for (const CodeGenSchedClass& SC : SchedClasses) {
    if (SC.Name.empty())
      continue;
    Taken.insert(SC.Name);
    if (IsOwnName(SC))
      Kept.insert(SC.Name);
  }
  for (CodeGenSchedClass& SC : SchedClasses)
    if (!SC.Name.empty() && !IsOwnName(SC))
      chooseFreeName(SC.Name, Kept, Taken);
  return Kept;
}

void CodeGenSchedModels::dumpInstrSchedInfo(const CodeGenInstruction& Inst) const {
  const std::string& Name = Inst.TheDef->getName();
  const CodeGenSchedClass& SC = getSchedClass(getSchedClassIdx(Inst));
  if (SC.Index == 0) {
    if (!Inst.hasNoSchedulingInfo)
      dbgs() << "No machine model for " << Name << '\n';
    return;
  }
  if (SC.ProcIndices.front() != AllProcessors)
    PrintFatalError(Inst.TheDef, "Instruction's sched class must not be subtarget specific.");

  std::vector<bool> IsDescribed(ProcModels.size());
  if (SC.ItinClassDef->getName() != "NoItinerary") {
    IsDescribed[0] = true;
    dbgs() << "Itinerary for " << Name << ": " << SC.ItinClassDef->getName() << '\n';
  }
  if (!SC.Writes.empty()) {
    IsDescribed[0] = true;
    dbgs() << "SchedRW machine model for " << Name;
    dumpOperandNames(*this, SC.Writes, SC.Reads);
  }
  for (const Record* InstRWDef : SC.InstRWs) {
    const CodeGenProcModel& Model = getProcModel(InstRWDef);
    IsDescribed[Model.Index] = true;
    IdxVec Writes, Reads;
    findOverrideRWs(InstRWDef, Writes, Reads);
    dbgs() << "InstRW on " << Model.ModelName << " for " << Name;
    dumpOperandNames(*this, Writes, Reads);
  }
  for (const CodeGenProcModel& Model : ProcModels)
    if (!IsDescribed[Model.Index])
      dbgs() << "No machine model for " << Name << " on processor " << Model.ModelName << '\n';
}

} // namespace vorn
