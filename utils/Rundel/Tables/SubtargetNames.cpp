// The names of the subtarget output: its fixed tables and the types that they take first, then
// those that the description brings, in the order in which they are written.

#include "Tables/SubtargetNames.h"

#include "Target/CodeGenSchedule.h"
#include "vorn/ADT/DenseSet.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <string>
#include <vector>

namespace vorn {
namespace {

/// The suffixes of the tables and functions named after the target, with what each one is.
constexpr std::pair<StringRef, StringRef> TargetTables[] = {
    {"FeatureKV", "the table of features"},
    {"SubTypeKV", "the table of processors"},
    {"ProcSchedKV", "the table of processor models"},
    {"WriteProcResTable", "the table of write resources"},
    {"WriteLatencyTable", "the table of write latencies"},
    {"ReadAdvanceTable", "the table of read advances"},
    {"GenSubtargetInfo", "the generated subtarget class"},
    {"Subtarget", "the subtarget class"},
};

constexpr std::pair<StringRef, StringRef> ItineraryTables[] = {
    {"Stages", "the table of itinerary stages"},
    {"OperandCycles", "the table of operand cycles"},
    {"ForwardingPaths", "the table of forwarding paths"},
};

/// The names of the consumer's namespace that the tables and functions take.
constexpr StringRef ConsumerNames[] = {"DFAPacketizer",
                                       "FeatureBitset",
                                       "InstrItinerary",
                                       "InstrItineraryData",
                                       "InstrStage",
                                       "MCProcResourceDesc",
                                       "MCReadAdvanceEntry",
                                       "MCSchedClassDesc",
                                       "MCSchedModel",
                                       "MCSubtargetInfo",
                                       "MCWriteLatencyEntry",
                                       "MCWriteProcResEntry",
                                       "MachineInstr",
                                       "None",
                                       "StringRef",
                                       "SubtargetFeatureKV",
                                       "SubtargetInfoKV",
                                       "TargetSchedModel",
                                       "TargetSubtargetInfo",
                                       "Triple",
                                       "dbgs",
                                       "makeArrayRef",
                                       "report_fatal_error"};

std::string quoted(StringRef Kind, StringRef Name) { return (Kind + " '" + Name + "'").str(); }

/// The namespace of the features, which a namespace of units or bypasses of the same name joins.
struct FeatureNamespace {
  StringRef Name;
  const RecVec& Features;
};

/// The constants of a namespace of units or bypasses; the bypasses have one for none.
void checkMaskNames(const Record* ItinsDef, StringRef Field, StringRef What,
                    const FeatureNamespace& Joined) {
  NameScope Constants;
  if (Field == "BP")
    Constants.reserve("NoBypass", "the constant of no bypass");
  if (ItinsDef->getName() + (Field == "BP" ? "Bypass" : "FU") == Joined.Name)
    for (const Record* Feature : Joined.Features)
      Constants.declare(Feature->getName(), Feature,
                        quoted("subtarget feature", Feature->getName()));
  for (const Record* Def : ItinsDef->getValueAsListOfDefs(Field))
    Constants.declare(Def->getName(), ItinsDef, quoted(What, Def->getName()));
}

/// Enters the namespace `Name` unless it is the namespace of the features, which it joins.
void declareNamespace(const std::string& Name, const Record* ItinsDef, const Twine& What,
                      const FeatureNamespace& Joined, NameScope& Names) {
  if (Name != Joined.Name)
    Names.declare(Name, ItinsDef, What);
}

void declareItineraries(const CodeGenSchedModels& SchedModels, const FeatureNamespace& Joined,
                        NameScope& Names) {
  std::vector<const CodeGenProcModel*> Models;
  DenseSet<const Record*> SeenItins;
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    if (SeenItins.insert(Model.ItinsDef).second)
      Models.push_back(&Model);

  for (const CodeGenProcModel* Model : Models) {
    const Record* ItinsDef = Model->ItinsDef;
    const std::string& Name = ItinsDef->getName();
    if (!ItinsDef->getValueAsListOfDefs("FU").empty()) {
      declareNamespace(Name + "FU", ItinsDef, quoted("the functional units of itineraries", Name),
                       Joined, Names);
      checkMaskNames(ItinsDef, "FU", "functional unit", Joined);
    }
    if (!ItinsDef->getValueAsListOfDefs("BP").empty()) {
      declareNamespace(Name + "Bypass", ItinsDef,
                       quoted("the forwarding paths of itineraries", Name), Joined, Names);
      checkMaskNames(ItinsDef, "BP", "forwarding path", Joined);
    }
  }
  for (const CodeGenProcModel* Model : Models)
    if (Model->hasItineraries())
      Names.declare(Model->ItinsDef->getName(), Model->ItinsDef,
                    quoted("itineraries", Model->ItinsDef->getName()));
}

} // namespace

void checkSubtargetNames(const CodeGenSchedModels& SchedModels, const Record* TargetDef,
                         const RecVec& Features) {
  NameScope Names;
  for (const StringRef Name : ConsumerNames)
    Names.reserve(Name, "a type or function of the consumer");
  // The target's name makes the tables' own, which may still meet the consumer's.
  const std::string& Target = TargetDef->getName();
  for (const auto& [Suffix, What] : TargetTables)
    Names.declare((Target + Suffix).str(), TargetDef, What);
  Names.declare("create" + Target + "MCSubtargetInfoImpl", TargetDef,
                "the factory of the subtarget information");
  const FeatureNamespace Joined{Features.empty() ? "" : StringRef(Target), Features};
  if (!Features.empty())
    Names.declare(Target, TargetDef, "the namespace of the features");
  if (SchedModels.hasItineraries()) {
    for (const auto& [Suffix, What] : ItineraryTables)
      Names.declare((Target + Suffix).str(), TargetDef, What);
    declareItineraries(SchedModels, Joined, Names);
  }

  // A model without a record of its own is named after its itineraries.
  const auto Describe = [](const CodeGenProcModel& Model) {
    if (Model.ModelDef && Model.ModelDef->getName() == Model.ModelName)
      return std::pair(Model.ModelDef, quoted("processor model", Model.ModelName));
    return std::pair(Model.ItinsDef, quoted("the model of itineraries", Model.ItinsDef->getName()));
  };
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    if (Model.hasInstrSchedModel()) {
      const auto [Owner, What] = Describe(Model);
      Names.declare(Model.ModelName + "SchedClasses", Owner, "the scheduling classes of " + What);
    }
  for (const CodeGenProcModel& Model : SchedModels.ProcModels) {
    const auto [Owner, What] = Describe(Model);
    if (Model.hasInstrSchedModel())
      Names.declare(Model.ModelName + "ProcResources", Owner, "the resources of " + What);
    Names.declare(Model.ModelName, Owner, What);
  }
}

} // namespace vorn
