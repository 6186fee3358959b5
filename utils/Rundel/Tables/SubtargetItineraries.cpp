// Lays out and writes the itineraries. Classes whose stages, or whose operand cycles and bypasses,
// are spelled alike share their rows.

#include "Tables/SubtargetItineraries.h"

#include "Target/CodeGenSchedule.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

/// Units and bypasses are bits of an `unsigned`.
constexpr size_t MaxMaskBits = 32;

/// The rows of one scheduling class in the shared tables, as half-open ranges.
struct InstrItinerary {
  int32_t NumMicroOps = 0;
  unsigned FirstStage = 0;
  unsigned LastStage = 0;
  unsigned FirstOperandCycle = 0;
  unsigned LastOperandCycle = 0;
};

/// The consumer's fields have 32 bits; higher ones are dropped.
std::string getInt32Text(int64_t Value) { return itostr(static_cast<int32_t>(Value)); }

std::string getStageText(const Record* Stage, const std::string& Itins) {
  const auto UnitName = [&](const Record* Unit) { return Itins + "FU::" + Unit->getName(); };
  std::string Text = "  { " + getInt32Text(Stage->getValueAsInt("Cycles")) + ", ";
  const RecVec Units = Stage->getValueAsListOfDefs("Units");
  Text += Units.empty() ? "0" : join(Units, " | ", UnitName);
  Text += ", " + getInt32Text(Stage->getValueAsInt("TimeInc"));
  Text += ", (vorn::InstrStage::ReservationKinds)" + getInt32Text(Stage->getValueAsInt("Kind"));
  return Text + " }";
}

/// One bypass for each operand cycle.
std::string getBypassText(const Record* ItinData, const std::string& Itins, size_t NumOperands) {
  std::vector<std::string> Bypasses;
  for (const Record* Bypass : ItinData->getValueAsListOfDefs("Bypasses"))
    Bypasses.push_back(Itins + "Bypass::" + Bypass->getName());
  if (Bypasses.size() > NumOperands)
    PrintFatalError(ItinData, "Itinerary data '" + ItinData->getName() +
                                  "' has more Bypasses than OperandCycles");
  Bypasses.resize(NumOperands, " 0");
  return join(Bypasses, ", ");
}

/// Hands out the rows of one table; row 0 stands for "no itinerary".
class RowAllocator {
public:
  struct Rows {
    unsigned First;
    /// What ends the line of rows that are new; empty for rows that are shared.
    std::string LineEnd;
  };

  Rows allocate(StringRef Key, unsigned Count) {
    if (Count == 0)
      return {0, ""};
    unsigned& First = FirstRows[Key];
    if (First != 0)
      return {First, ""};
    First = NextRow;
    NextRow += Count;
    return {First, ", // " + utostr(First) + (Count > 1 ? '-' + utostr(NextRow - 1) : "") + '\n'};
  }

private:
  StringMap<unsigned> FirstRows;
  unsigned NextRow = 1;
};

/// The three tables that all processors share.
class ItineraryTables {
public:
  /// One itinerary for each instruction class of a model with itineraries.
  std::vector<InstrItinerary> addModel(const CodeGenProcModel& Model);
  void emit(StringRef Target, raw_ostream& OS) const;

private:
  InstrItinerary addItinerary(const Record* ItinData, const std::string& Itins);

  RowAllocator StageRows, OperandRows;
  std::string Stages, OperandCycles, ForwardingPaths;
};

std::vector<InstrItinerary> ItineraryTables::addModel(const CodeGenProcModel& Model) {
  std::vector<InstrItinerary> List;
  DenseMap<const Record*, InstrItinerary> Known;
  for (const Record* ItinData : Model.ItinDefList) {
    if (ItinData && !Known.count(ItinData))
      Known[ItinData] = addItinerary(ItinData, Model.ItinsDef->getName());
    List.push_back(Known.lookup(ItinData));
  }
  return List;
}

InstrItinerary ItineraryTables::addItinerary(const Record* ItinData, const std::string& Itins) {
  const RecVec StageDefs = ItinData->getValueAsListOfDefs("Stages");
  const unsigned NumStages = StageDefs.size();
  const std::string StageText =
      join(StageDefs, ", ", [&](const Record* Stage) { return getStageText(Stage, Itins); });
  const auto [FirstStage, StageLineEnd] = StageRows.allocate(StageText, NumStages);
  if (!StageLineEnd.empty())
    Stages += StageText + StageLineEnd;

  const std::vector<int64_t> Cycles = ItinData->getValueAsListOfInts("OperandCycles");
  const unsigned NumOperands = Cycles.size();
  const std::string CycleText =
      join(Cycles, ", ", [](int64_t Cycle) { return "  " + getInt32Text(Cycle); });
  const std::string BypassText = getBypassText(ItinData, Itins, NumOperands);
  const auto [FirstOperand, LineEnd] = OperandRows.allocate(CycleText + BypassText, NumOperands);
  if (!LineEnd.empty()) {
    OperandCycles += CycleText + LineEnd;
    ForwardingPaths += BypassText + LineEnd;
  }

  return {static_cast<int32_t>(ItinData->getValueAsInt("NumMicroOps")), FirstStage,
          FirstStage + NumStages, FirstOperand, FirstOperand + NumOperands};
}

void ItineraryTables::emit(StringRef Target, raw_ostream& OS) const {
  OS << "\nextern const vorn::InstrStage " << Target << "Stages[] = {\n"
     << "  { 0, 0, 0, vorn::InstrStage::Required }, // No itinerary\n"
     << Stages << "  { 0, 0, 0, vorn::InstrStage::Required } // End stages\n};\n";
  OS << "extern const unsigned " << Target << "OperandCycles[] = {\n"
     << "  0, // No itinerary\n"
     << OperandCycles << "  0 // End operand cycles\n};\n";
  OS << "extern const unsigned " << Target << "ForwardingPaths[] = {\n"
     << " 0, // No itinerary\n"
     << ForwardingPaths << " 0 // End bypass tables\n};\n";
}

RecVec getMaskBits(const Record* ItinsDef, StringRef Field) {
  RecVec Defs = ItinsDef->getValueAsListOfDefs(Field);
  if (Defs.size() > MaxMaskBits)
    PrintFatalError(ItinsDef, "Itineraries '" + ItinsDef->getName() + "' have more than " +
                                  Twine(MaxMaskBits) + " entries in " + Field);
  return Defs;
}

void emitMaskBits(const RecVec& Defs, raw_ostream& OS) {
  for (size_t Bit = 0; Bit != Defs.size(); ++Bit)
    OS << "  const unsigned " << Defs[Bit]->getName() << " = 1 << " << Bit << ";\n";
}

/// The units or bypasses of `Field`, whose names become constants in a namespace of their own.
RecVec getMaskNames(const Record* ItinsDef, StringRef Field, const Twine& What) {
  RecVec Defs = getMaskBits(ItinsDef, Field);
  for (const Record* Def : Defs)
    checkCppIdentifier(Def->getName(), Def, What);
  return Defs;
}

/// Ends the run unless each unit of the stages and each bypass of the model's itinerary data has a
/// constant among the units and bypasses of its itineraries.
void checkMaskMembers(const CodeGenProcModel& Model) {
  const RecVec Units = Model.ItinsDef->getValueAsListOfDefs("FU");
  const RecVec Bypasses = Model.ItinsDef->getValueAsListOfDefs("BP");
  const auto Check = [&](const Record* ItinData, const Record* Def, const RecVec& Members,
                         StringRef Field) {
    if (std::ranges::find(Members, Def) == Members.end())
      PrintFatalError(ItinData, "'" + Def->getName() + "' is not in the " + Field +
                                    " list of itineraries '" + Model.ItinsDef->getName() + "'");
  };
  for (const Record* ItinData : Model.ItinDefList) {
    if (!ItinData)
      continue;
    for (const Record* Stage : ItinData->getValueAsListOfDefs("Stages"))
      for (const Record* Unit : Stage->getValueAsListOfDefs("Units"))
        Check(ItinData, Unit, Units, "FU");
    // The namespace of the bypasses has a constant of its own for no bypass.
    for (const Record* Bypass : ItinData->getValueAsListOfDefs("Bypasses"))
      if (Bypass->getName() != "NoBypass" || Bypasses.empty())
        Check(ItinData, Bypass, Bypasses, "BP");
  }
}

/// The constants of one set of itineraries, checked.
struct MaskNames {
  const Record* ItinsDef;
  RecVec Units;
  RecVec Bypasses;
};

MaskNames getMaskNames(const CodeGenProcModel& Model) {
  const Record* ItinsDef = Model.ItinsDef;
  MaskNames Names = {ItinsDef, getMaskNames(ItinsDef, "FU", "functional unit"),
                     getMaskNames(ItinsDef, "BP", "bypass")};
  // The array and the namespaces of the units and bypasses are named after the itineraries.
  if (Model.hasItineraries() || !Names.Units.empty() || !Names.Bypasses.empty())
    checkCppIdentifier(ItinsDef->getName(), ItinsDef, "itineraries");
  return Names;
}

void emitUnitsAndBypasses(const MaskNames& Names, raw_ostream& OS) {
  const std::string& Name = Names.ItinsDef->getName();
  if (!Names.Units.empty()) {
    OS << "\n// Functional units for \"" << Name << "\"\n"
       << "namespace " << Name << "FU {\n";
    emitMaskBits(Names.Units, OS);
    OS << "}\n";
  }

  // Rows name the bypasses through their namespace, with units or without.
  if (Names.Bypasses.empty())
    return;
  OS << "\n// Pipeline forwarding pathes for itineraries \"" << Name << "\"\n"
     << "namespace " << Name << "Bypass {\n"
     << "  const unsigned NoBypass = 0;\n";
  emitMaskBits(Names.Bypasses, OS);
  OS << "}\n";
}

void emitItineraries(const CodeGenSchedModels& SchedModels, StringRef Name,
                     ArrayRef<InstrItinerary> List, raw_ostream& OS) {
  OS << "\nstatic const vorn::InstrItinerary " << Name << "[] = {\n";
  for (size_t Idx = 0; Idx != List.size(); ++Idx) {
    const InstrItinerary& Itin = List[Idx];
    OS << "  { " << Itin.NumMicroOps << ", " << Itin.FirstStage << ", " << Itin.LastStage << ", "
       << Itin.FirstOperandCycle << ", " << Itin.LastOperandCycle << " }, // " << Idx << ' '
       << escapeForComment(SchedModels.getSchedClass(Idx).Name) << '\n';
  }
  OS << "  { 0, ~0U, ~0U, ~0U, ~0U } // end marker\n};\n";
}

} // namespace

struct ItineraryOutput::Tables {
  explicit Tables(const CodeGenSchedModels& SchedModels);

  const CodeGenSchedModels& SchedModels;
  /// Models that share their itineraries record have equal itineraries; the first speaks for all.
  std::vector<const CodeGenProcModel*> Models;
  std::vector<MaskNames> Masks; ///< By model.
  ItineraryTables Shared;
  std::vector<std::vector<InstrItinerary>> ProcItinLists; ///< By model.
};

/// In the order in which the tables are written, so that the first error is that of the text
/// that would have come first.
ItineraryOutput::Tables::Tables(const CodeGenSchedModels& SchedModels) : SchedModels(SchedModels) {
  DenseSet<const Record*> SeenItins;
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    if (SeenItins.insert(Model.ItinsDef).second)
      Models.push_back(&Model);

  for (const CodeGenProcModel* Model : Models)
    Masks.push_back(getMaskNames(*Model));
  for (const CodeGenProcModel* Model : Models) {
    ProcItinLists.push_back(Shared.addModel(*Model));
    checkMaskMembers(*Model);
  }
}

ItineraryOutput::ItineraryOutput(const CodeGenSchedModels& SchedModels)
    : Computed(std::make_unique<const Tables>(SchedModels)) {}

ItineraryOutput::~ItineraryOutput() = default;

void ItineraryOutput::emit(StringRef Target, raw_ostream& OS) const {
  const Tables& T = *Computed;
  for (const MaskNames& Names : T.Masks)
    emitUnitsAndBypasses(Names, OS);
  T.Shared.emit(Target, OS);
  for (size_t Idx = 0; Idx != T.Models.size(); ++Idx)
    if (!T.ProcItinLists[Idx].empty())
      emitItineraries(T.SchedModels, T.Models[Idx]->ItinsDef->getName(), T.ProcItinLists[Idx], OS);
}

} // namespace vorn
