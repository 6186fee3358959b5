// Finds the record that describes a write or read on a processor, and the resources it implies.

#include "Tables/OperandCosts.h"

#include "vorn/Rundel/Error.h"

#include <algorithm>
#include <cstdlib>

namespace vorn {

// Works out what a write or read costs on one processor model. getWriteCost() and getReadCost()
// compute a cost on first request and keep it under its index. A write is expanded into a sequence
// of steps; findCostRecord() finds the record for each, getResourceUse() turns it into a
// ResourceUse, and ResourceUse::add() merges the steps. Missing, doubled or circular descriptions
// are fatal errors, which show up only when a cost that depends on them is requested.
void ResourceUse::add(const ResourceUse& Other) {
  Unsupported |= Other.Unsupported;
  BeginGroup |= Other.BeginGroup;
  EndGroup |= Other.EndGroup;
  NumMicroOps += Other.NumMicroOps;
  // On a tie the earlier record stays the heaviest.
  if (Other.HeaviestWeight > HeaviestWeight) {
    Heaviest = Other.Heaviest;
    HeaviestWeight = Other.HeaviestWeight;
  }
  for (const MCWriteProcResEntry& Entry : Other.Resources)
    addResource(Entry);
}

// Keeps Resources sorted by ProcResourceIdx with one entry per resource, which the binary search
// relies on. With entries 2 and 5 present, another 5 adds its cycles to the entry there, and a 3
// goes in between.
void ResourceUse::addResource(MCWriteProcResEntry Entry) {
  const auto Place = std::ranges::lower_bound(Resources, Entry.ProcResourceIdx, {},
                                              &MCWriteProcResEntry::ProcResourceIdx);
  if (Place != Resources.end() && Place->ProcResourceIdx == Entry.ProcResourceIdx)
    Place->Cycles += Entry.Cycles;
  else
    Resources.insert(Place, Entry);
}

// The strings tell findCostRecord() where to look: a SchedWrite may itself be a SchedWriteRes and
// carry its costs, or a separate WriteRes may name it in its WriteType field. Reads work alike.
OperandCosts::OperandCosts(const CodeGenSchedModels& SchedModels, const CodeGenProcModel& Model)
    : SchedModels(SchedModels),
      Model(Model),
      WriteResources{"SchedWrite", "SchedWriteRes", "WriteRes", "WriteType", Model.WriteResDefs},
      ReadAdvances{"SchedRead", "SchedReadAdvance", "ReadAdvance", "ReadType",
                   Model.ReadAdvanceDefs},
      WriteCosts(SchedModels.SchedWrites.size()),
      ReadCosts(SchedModels.SchedReads.size()) {}

const WriteCost& OperandCosts::getWriteCost(unsigned WriteIdx) {
  std::optional<WriteCost>& Cost = WriteCosts[WriteIdx];
  if (!Cost)
    Cost = computeWriteCost(SchedModels.getSchedWrite(WriteIdx));
  return *Cost;
}

const ReadCost& OperandCosts::getReadCost(unsigned ReadIdx) {
  std::optional<ReadCost>& Cost = ReadCosts[ReadIdx];
  if (!Cost)
    Cost = computeReadCost(SchedModels.getSchedRead(ReadIdx));
  return *Cost;
}

WriteCost OperandCosts::computeWriteCost(const CodeGenSchedRW& Write) {
  IdxVec WriteSeq;
  SchedModels.expandRWSeqForProc(Write.Index, WriteSeq, /*IsRead=*/false, Model);
  if (WriteSeq.empty())
    PrintFatalError(
        Write.TheDef ? Write.TheDef : Model.ModelDef,
        "Write '" + Write.Name + "' expands to no writes on processor " + Model.ModelName);

  WriteCost Cost;
  Cost.LastWrite = &SchedModels.getSchedWrite(WriteSeq.back());
  if (SchedModels.hasReadOfWrite(Cost.LastWrite->TheDef))
    Cost.Latency.WriteResourceID = Cost.LastWrite->Index;

  // Unsigned, so that huge latencies wrap instead of overflowing: 2147483647 plus 1 ends up as
  // -2147483648 in the signed field.
  uint32_t Cycles = 0;
  for (const unsigned StepIdx : WriteSeq) {
    const CodeGenSchedRW& Step = SchedModels.getSchedWrite(StepIdx);
    const Record* WriteRes = findCostRecord(Step, WriteResources);
    if (!WriteRes)
      reportNoResources(Step);
    // The steps after an unsupported one are not looked at, and the latency covers only those
    // before it.
    if (WriteRes->getValueAsBit("Unsupported")) {
      Cost.Use.Unsupported = true;
      break;
    }
    Cycles += static_cast<uint32_t>(WriteRes->getValueAsInt("Latency"));
    Cost.Use.add(getResourceUse(WriteRes));
  }
  Cost.Latency.Cycles = static_cast<int32_t>(Cycles);
  return Cost;
}

ReadCost OperandCosts::computeReadCost(const CodeGenSchedRW& Read) {
  // A variant that selects several reads for one operand leaves a sequence, which has no advance.
  const Record* Advance = Read.TheDef ? findCostRecord(Read, ReadAdvances) : nullptr;
  // Only ReadDefault may go without an advance; it then gets the default cost.
  if (!Advance && Read.Name != "ReadDefault")
    reportNoResources(Read);

  ReadCost Cost;
  Cost.Unsupported = Advance && Advance->getValueAsBit("Unsupported");
  if (!Advance || Cost.Unsupported)
    return Cost;
  for (const Record* Write : Advance->getValueAsListOfDefs("ValidWrites"))
    Cost.WriteIDs.push_back(SchedModels.getSchedRWIdx(Write, /*IsRead=*/false));
  // An advance that names no writes still gets one entry, with 0 in place of a write's index.
  if (Cost.WriteIDs.empty())
    Cost.WriteIDs.push_back(0);
  std::ranges::sort(Cost.WriteIDs);
  Cost.Cycles = Advance->getValueAsInt("Cycles");
  return Cost;
}

ResourceUse OperandCosts::getResourceUse(const Record* WriteRes) const {
  ResourceUse Use;
  // Clamped, the count is as far out of range as it needs to be, and no sum overflows.
  Use.NumMicroOps =
      std::clamp<int64_t>(WriteRes->getValueAsInt("NumMicroOps"), INT32_MIN, INT32_MAX);
  Use.Heaviest = WriteRes;
  Use.HeaviestWeight = std::abs(Use.NumMicroOps);
  Use.BeginGroup = WriteRes->getValueAsBit("BeginGroup");
  Use.EndGroup = WriteRes->getValueAsBit("EndGroup");

  RecVec Resources = WriteRes->getValueAsListOfDefs("ProcResources");
  std::vector<int64_t> Cycles = WriteRes->getValueAsListOfInts("ResourceCycles");
  const size_t NumNamed = Resources.size();
  // Missing cycles count as 1 and surplus ones are dropped: three resources with the single cycle
  // count 4 get 4, 1, 1. Equal lengths keep the two lists in step when the loop appends to both.
  Cycles.resize(NumNamed, 1);
  // Stops at NumNamed, so that the implied resources appended on the way are not expanded in turn.
  // Indices stay valid when push_back reallocates.
  for (size_t Idx = 0; Idx < NumNamed; ++Idx) {
    // A kind stands for the units that provide it on this model.
    if (!Resources[Idx]->isSubClassOf("ProcResGroup"))
      Resources[Idx] = SchedModels.findProcResUnits(Resources[Idx], Model);
    for (Record* Implied : getImpliedResources(Resources[Idx])) {
      Resources.push_back(Implied);
      Cycles.push_back(Cycles[Idx]);
    }
  }
  // A resource implied more than once collects the cycles of each: if two named resources with 2
  // and 3 cycles share a super-resource, that one is taken for 5.
  for (size_t Idx = 0; Idx != Resources.size(); ++Idx)
    Use.addResource({Model.getProcResourceIdx(Resources[Idx]), static_cast<uint32_t>(Cycles[Idx])});
  return Use;
}

/// What is taken along with a resource: its super-resources, and the groups that cover it.
RecVec OperandCosts::getImpliedResources(Record* Resource) const {
  RecVec Implied;
  RecVec SubResources = {Resource};
  if (Resource->isSubClassOf("ProcResGroup")) {
    SubResources = Resource->getValueAsListOfDefs("Resources");
  } else {
    Resource = SchedModels.findProcResUnits(Resource, Model);
    addSuperResources(Resource, Implied);
  }
  // The first test keeps a group from implying itself. With groups {A, B} and {A, B, C}, taking A
  // implies both, and taking the first group implies the second.
  for (const ProcResGroup& Group : Model.ProcResGroups)
    if (Group.TheDef != Resource && Group.containsAll(SubResources))
      Implied.push_back(Group.TheDef);
  return Implied;
}

void OperandCosts::addSuperResources(Record* Units, RecVec& Implied) const {
  const Record* Current = Units;
  // Climbs until a resource has no Super: if A has the super B, and B has C, then B and C are
  // added.
  while (Record* SuperKind = getOptionalDef(Current, "Super")) {
    if (Current->isSubClassOf("ProcResGroup"))
      PrintFatalError(Current, "Processor resource group  cannot be a super resources.");
    Record* Super = SchedModels.findProcResUnits(SuperKind, Model);
    // Without this test a cycle of super-resources would keep the loop running forever.
    if (Super == Units || std::ranges::count(Implied, Super))
      PrintFatalError(Super,
                      "Processor resource '" + Super->getName() + "' is its own super resource");
    Implied.push_back(Super);
    Current = Super;
  }
}

IdxVec OperandCosts::CostRecords::findDescribing(const Record* Def) {
  // The index is built on the first call, so later changes to Defs go unseen. Several records may
  // describe one definition; their positions are all kept for the caller to judge.
  if (!Positions) {
    Positions.emplace();
    for (unsigned Pos = 0; Pos != Defs.size(); ++Pos)
      if (Defs[Pos]->isSubClassOf(DescribingClass))
        (*Positions)[Defs[Pos]->getValueAsDef(DescribedField)].push_back(Pos);
  }
  return Positions->lookup(Def);
}

/// Null when the model says nothing about `RW`.
const Record* OperandCosts::findCostRecord(const CodeGenSchedRW& RW, CostRecords& Records) const {
  // A definition that carries its own costs wins over its alias, and both win over separate
  // descriptions. TheDef must not be null here, which computeReadCost() tests beforehand.
  if (RW.TheDef->isSubClassOf(Records.SelfDescribingClass))
    return RW.TheDef;
  const Record* AliasTarget = findAliasTarget(RW);
  if (AliasTarget && AliasTarget->isSubClassOf(Records.SelfDescribingClass))
    return AliasTarget;

  IdxVec Matches = Records.findDescribing(RW.TheDef);
  // AliasTarget is null when no alias applies to this model; the lookup is then relied on to yield
  // no positions.
  for (const unsigned Pos : Records.findDescribing(AliasTarget))
    Matches.push_back(Pos);
  // Sorting makes the error point to the later record: of positions 7 and 3, to the one at 7.
  std::ranges::sort(Matches);
  if (Matches.size() > 1)
    PrintFatalError(Records.Defs[Matches[1]], Twine("Resources are defined for both ") +
                                                  Records.Kind + " and its alias on processor " +
                                                  Model.ModelName);
  return Matches.empty() ? nullptr : Records.Defs[Matches.front()];
}

/// Unlike the expansion of a write, this goes by the model of the target, not of the alias.
const Record* OperandCosts::findAliasTarget(const CodeGenSchedRW& RW) const {
  const Record* Found = nullptr;
  for (const Record* AliasDef : RW.Aliases) {
    // A target that names no processor counts for this one, and a second target that counts is an
    // error.
    const Record* TargetDef = SchedModels.getAliasTarget(AliasDef).TheDef;
    // A plain read or write need not have the field at all.
    if (TargetDef->getValue("SchedModel") &&
        SchedModels.getOptionalProcIdx(TargetDef).value_or(Model.Index) != Model.Index)
      continue;
    if (Found)
      Model.reportSecondAlias(TargetDef);
    Found = TargetDef;
  }
  return Found;
}

// computeWriteCost() dereferences the record right after this call, so it must not return.
void OperandCosts::reportNoResources(const CodeGenSchedRW& RW) const {
  PrintFatalError(Model.ModelDef, "Processor does not define resources for " + RW.Name);
}

} // namespace vorn
