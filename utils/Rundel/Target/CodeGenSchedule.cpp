// The passes that build the scheduling models, in their order; the processor models, their
// itineraries and the check that a complete model is complete.

#include "Target/CodeGenSchedule.h"

#include "Target/CodeGenScheduleSets.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <utility>

#define DEBUG_TYPE "subtarget-emitter"

namespace vorn {
namespace {

bool hasItineraryData(const Record* ItinsDef) {
  return !ItinsDef->getValueAsListOfDefs("IID").empty();
}

/// The record that identifies a processor's model.
Record* getModelOrItinDef(const Record* ProcDef) {
  Record* ModelDef = ProcDef->getValueAsDef("SchedModel");
  Record* ItinsDef = ProcDef->getValueAsDef("ProcItin");
  if (!hasItineraryData(ItinsDef))
    return ModelDef;
  if (!ModelDef->getValueAsBit("NoModel"))
    PrintFatalError(ProcDef, "Processor '" + ProcDef->getName() + "' has both the itineraries '" +
                                 ItinsDef->getName() + "' and the machine model '" +
                                 ModelDef->getName() + "'");
  return ItinsDef;
}

void dumpMissingItineraries(const CodeGenProcModel& Model, ArrayRef<CodeGenSchedClass> Classes) {
  for (unsigned Idx = 1; Idx < Model.ItinDefList.size(); ++Idx)
    if (!Model.ItinDefList[Idx])
      dbgs() << Model.ItinsDef->getName() << " missing itinerary for class " << Classes[Idx].Name
             << '\n';
}

} // namespace

Record* getOptionalDef(const Record* Def, StringRef Field) {
  return Def->getValueInit(Field)->isComplete() ? Def->getValueAsDef(Field) : nullptr;
}

CodeGenProcModel::CodeGenProcModel(unsigned Idx, std::string Name, Record* ModelDef,
                                   Record* ItinsDef)
    : Index(Idx), ModelName(std::move(Name)), ModelDef(ModelDef), ItinsDef(ItinsDef) {}

bool CodeGenProcModel::hasItineraries() const { return hasItineraryData(ItinsDef); }

void CodeGenProcModel::dump() const {
  dbgs() << Index << ": " << ModelName << ' ' << (ModelDef ? ModelDef->getName() : "inferred")
         << ' ' << (ItinsDef ? ItinsDef->getName() : "no itinerary") << '\n';
}

CodeGenSchedModels::CodeGenSchedModels(RecordKeeper& Records, const CodeGenTarget& Target)
    : Records(Records), Target(Target) {
  addInstructionSets(Sets, Target);
  collectProcModels();
  collectSchedRW();
  collectSchedClasses();
  collectProcItins();
  collectProcItinRW();
  inferSchedClasses();
  collectProcResources();
  checkCompleteness();
}

Record* CodeGenSchedModels::getReservedDef(StringRef Name) const {
  Record* Def = Records.getDef(Name);
  if (!Def)
    PrintFatalError("The scheduling models need a record named '" + Name + "'");
  return Def;
}

void CodeGenSchedModels::collectProcModels() {
  Processors = getSortedDefs<LessRecordFieldName>(Records, "Processor");

  Record* NoModelDef = Records.getDef("NoSchedModel");
  ProcModels.emplace_back(0, "NoSchedModel", NoModelDef, getReservedDef("NoItineraries"));
  if (NoModelDef)
    ProcModelMap[NoModelDef] = 0;

  for (const Record* ProcDef : Processors)
    addProcModel(ProcDef);
}

void CodeGenSchedModels::addProcModel(const Record* ProcDef) {
  Record* Key = getModelOrItinDef(ProcDef);
  const unsigned Idx = ProcModels.size();
  if (!ProcModelMap.insert({Key, Idx}).second)
    return;

  if (Key->isSubClassOf("SchedMachineModel"))
    ProcModels.emplace_back(Idx, Key->getName(), Key, Key->getValueAsDef("Itineraries"));
  else
    ProcModels.emplace_back(Idx, Key->getName() + (hasItineraryData(Key) ? "Model" : ""),
                            ProcDef->getValueAsDef("SchedModel"), Key);
  DEBUG(ProcModels.back().dump());
}

const CodeGenProcModel& CodeGenSchedModels::getModelForProc(const Record* ProcDef) const {
  const auto Found = ProcModelMap.find(getModelOrItinDef(ProcDef));
  assert(Found != ProcModelMap.end() && "Every processor has a model");
  return ProcModels[Found->second];
}

const CodeGenProcModel& CodeGenSchedModels::getProcModel(const Record* Def) const {
  const Record* ModelDef = Def->getValueAsDef("SchedModel");
  const auto Found = ProcModelMap.find(ModelDef);
  if (Found == ProcModelMap.end())
    PrintFatalError(Def, "Undefined SchedMachineModel " + ModelDef->getName());
  return ProcModels[Found->second];
}

std::optional<unsigned> CodeGenSchedModels::getOptionalProcIdx(const Record* Def) const {
  if (!getOptionalDef(Def, "SchedModel"))
    return std::nullopt;
  return getProcModel(Def).Index;
}

bool CodeGenSchedModels::hasItineraries() const {
  return std::ranges::any_of(ProcModels, &CodeGenProcModel::hasItineraries);
}

void CodeGenSchedModels::collectProcItins() {
  DenseMap<const Record*, IdxVec> ClassesByItinClass;
  for (const CodeGenSchedClass& SC : SchedClasses)
    ClassesByItinClass[SC.ItinClassDef].push_back(SC.Index);

  for (CodeGenProcModel& Model : ProcModels) {
    if (!Model.hasItineraries())
      continue;
    Model.ItinDefList.resize(NumInstrSchedClasses);
    for (Record* ItinData : Model.ItinsDef->getValueAsListOfDefs("IID")) {
      const Record* ItinClassDef = ItinData->getValueAsDef("TheClass");
      if (ItinClassDef == SchedClasses.front().ItinClassDef)
        PrintFatalError(ItinData, "Itinerary data '" + ItinData->getName() +
                                      "' cannot describe the class NoItinerary");
      const IdxVec& Classes = ClassesByItinClass[ItinClassDef];
      for (const unsigned Idx : Classes)
        Model.ItinDefList[Idx] = ItinData;
      if (Classes.empty())
        DEBUG(dbgs() << Model.ItinsDef->getName() << " missing class for itinerary "
                     << ItinClassDef->getName() << '\n');
    }
    DEBUG(dumpMissingItineraries(Model, SchedClasses));
  }
}

void CodeGenSchedModels::collectProcItinRW() {
  for (Record* Def : getSortedDefs(Records, "ItinRW")) {
    const std::optional<unsigned> ProcIdx = getOptionalProcIdx(Def);
    if (!ProcIdx)
      PrintFatalError(Def, "SchedModel is undefined");
    ProcModels[*ProcIdx].ItinRWDefs.push_back(Def);
  }

  for (const CodeGenProcModel& Model : ProcModels) {
    for (const Record* Def : Model.ItinRWDefs) {
      for (const Record* ItinClassDef : Def->getValueAsListOfDefs("MatchedItinClasses")) {
        std::vector<ItinRWMatch>& Matches = ItinRWsByClass[ItinClassDef];
        if (Matches.empty() || Matches.back().Def != Def)
          Matches.push_back({Model.Index, Def});
      }
    }
  }
}

ArrayRef<CodeGenSchedModels::ItinRWMatch> CodeGenSchedModels::getItinRWs(
    const Record* ItinClassDef) const {
  const auto Found = ItinRWsByClass.find(ItinClassDef);
  if (Found == ItinRWsByClass.end())
    return {};
  return Found->second;
}

const Record* CodeGenSchedModels::getItinRW(const Record* ItinClassDef,
                                            const CodeGenProcModel& Model) const {
  for (const auto& [ProcIdx, Def] : getItinRWs(ItinClassDef))
    if (ProcIdx == Model.Index)
      return Def;
  return nullptr;
}

void CodeGenSchedModels::checkCompleteness() const {
  // An instruction is described for all models or for none, so one complete model is as good as
  // several.
  const auto IsComplete = [](const CodeGenProcModel& Model) {
    return Model.ModelDef && Model.ModelDef->getValueAsBit("CompleteModel");
  };
  // All are asked, so that a bad "CompleteModel" is reported whichever model has it.
  if (std::ranges::count_if(ProcModels, IsComplete) == 0)
    return;

  bool AllDescribed = true;
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum()) {
    if (Inst->hasNoSchedulingInfo || getSchedClassIdx(*Inst) != 0 || hasSchedRW(*Inst))
      continue;
    PrintUncountedError("No schedule information for instruction '" + Inst->TheDef->getName() +
                        "'");
    AllDescribed = false;
  }
  if (AllDescribed)
    return;

  errs() << R"(

Incomplete schedule models found.
- Consider setting 'CompleteModel = 0' while developing new models.
- Pseudo instructions can be marked with 'hasNoSchedulingInfo = 1'.
- Instructions should usually have Sched<[...]> as a superclass, you may temporarily use an empty list.

)";
  PrintFatalError("Incomplete schedule model");
}

} // namespace vorn
