// Writes the per-operand scheduling tables and the processor models that point into them.

#include "Tables/SubtargetSchedModel.h"

#include "EmitterSupport.h"
#include "Tables/SchedClassTables.h"
#include "Tables/SubtargetItineraries.h"
#include "Target/CodeGenSchedule.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/Format.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>

namespace vorn {
namespace {

constexpr size_t ClassNameWidth = 18;
constexpr size_t ResourceNameWidth = 15;

FormattedNumber twoColumns(int32_t Value) { return format_decimal(Value, 2); }

/// Opens a row with a name that only debug builds of the consumer keep.
void emitDebugName(StringRef Name, size_t Width, raw_ostream& OS) {
  const std::string Text = escapeForLiteral(Name);
  OS << "  {DBGFIELD(\"" << Text << "\") ";
  if (Text.size() < Width)
    OS.indent(Width - Text.size());
}

/// Closes a row of a table with `Size` rows, up to the end of its number.
void emitRowEnd(size_t Row, size_t Size, raw_ostream& OS) {
  OS << (Row + 1 < Size ? "}," : "}") << " // #" << Row;
}

void emitWriteProcResTable(const SchedClassTables& Tables, StringRef Target, raw_ostream& OS) {
  const ArrayRef<MCWriteProcResEntry> Rows = Tables.WriteProcResources.getEntries();
  OS << "\n// {ProcResourceIdx, Cycles}\n"
     << "extern const vorn::MCWriteProcResEntry " << Target << "WriteProcResTable[] = {\n"
     << "  { 0,  0}, // Invalid\n";
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    OS << "  {" << twoColumns(Rows[Row].ProcResourceIdx) << ", " << twoColumns(Rows[Row].Cycles);
    emitRowEnd(Row, Rows.size(), OS);
    OS << '\n';
  }
  OS << "}; // " << Target << "WriteProcResTable\n";
}

void emitWriteLatencyTable(const SchedClassTables& Tables, StringRef Target, raw_ostream& OS) {
  const ArrayRef<MCWriteLatencyEntry> Rows = Tables.WriteLatencies.getEntries();
  OS << "\n// {Cycles, WriteResourceID}\n"
     << "extern const vorn::MCWriteLatencyEntry " << Target << "WriteLatencyTable[] = {\n"
     << "  { 0,  0}, // Invalid\n";
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    OS << "  {" << twoColumns(Rows[Row].Cycles) << ", " << twoColumns(Rows[Row].WriteResourceID);
    emitRowEnd(Row, Rows.size(), OS);
    OS << ' ' << escapeForComment(Tables.WriterNames[Row]) << '\n';
  }
  OS << "}; // " << Target << "WriteLatencyTable\n";
}

void emitReadAdvanceTable(const SchedClassTables& Tables, StringRef Target, raw_ostream& OS) {
  const ArrayRef<MCReadAdvanceEntry> Rows = Tables.ReadAdvances.getEntries();
  OS << "\n// {UseIdx, WriteResourceID, Cycles}\n"
     << "extern const vorn::MCReadAdvanceEntry " << Target << "ReadAdvanceTable[] = {\n"
     << "  {0,  0,  0}, // Invalid\n";
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    OS << "  {" << Rows[Row].UseIdx << ", " << twoColumns(Rows[Row].WriteResourceID) << ", "
       << twoColumns(Rows[Row].Cycles);
    emitRowEnd(Row, Rows.size(), OS);
    OS << '\n';
  }
  OS << "}; // " << Target << "ReadAdvanceTable\n";
}

void emitSchedClasses(const CodeGenSchedModels& SchedModels, StringRef Model,
                      ArrayRef<MCSchedClassDesc> Rows, raw_ostream& OS) {
  constexpr StringRef Head = R"(
// {Name, NumMicroOps, BeginGroup, EndGroup, WriteProcResIdx,#, WriteLatencyIdx,#, ReadAdvanceIdx,#}
static const vorn::MCSchedClassDesc @Model@SchedClasses[] = {
  {DBGFIELD("InvalidSchedClass")  65535, 0, 0,  0, 0,  0, 0,  0, 0},
)";
  OS << fillIn(Head, {{"Model", Model}});
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    const MCSchedClassDesc& Desc = Rows[Row];
    emitDebugName(SchedModels.getSchedClass(Row).Name, ClassNameWidth, OS);
    OS << Desc.NumMicroOps << ", " << Desc.BeginGroup << ", " << Desc.EndGroup;
    for (const TableRun& Run : {Desc.WriteProcResources, Desc.WriteLatencies, Desc.ReadAdvances})
      OS << ", " << twoColumns(Run.Start) << ", " << Run.Length;
    emitRowEnd(Row, Rows.size(), OS);
    OS << '\n';
  }
  OS << "}; // " << Model << "SchedClasses\n";
}

void EmitSchedClassTables(const CodeGenSchedModels& SchedModels, StringRef Target,
                          raw_ostream& OS) {
  SchedClassTables Tables;
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    GenSchedClassTables(SchedModels, Model, Tables);

  emitWriteProcResTable(Tables, Target, OS);
  emitWriteLatencyTable(Tables, Target, OS);
  emitReadAdvanceTable(Tables, Target, OS);
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    if (Model.hasInstrSchedModel())
      emitSchedClasses(SchedModels, Model.ModelName, Tables.ProcSchedClasses[Model.Index], OS);
}

/// One row of a model's table of resources. A group has as many units as its members together.
struct ProcResourceDesc {
  uint32_t NumUnits = 0;
  const Record* Super = nullptr;
  unsigned SuperIdx = 0;
  int32_t BufferSize = 0;
};

ProcResourceDesc describeResource(const CodeGenSchedModels& SchedModels,
                                  const CodeGenProcModel& Model, const Record* Def) {
  ProcResourceDesc Desc;
  Desc.BufferSize = Def->getValueAsInt("BufferSize");
  if (Def->isSubClassOf("ProcResGroup")) {
    for (const Record* Member : Def->getValueAsListOfDefs("Resources"))
      Desc.NumUnits += static_cast<uint32_t>(Member->getValueAsInt("NumUnits"));
    return Desc;
  }
  if (Record* SuperKind = getOptionalDef(Def, "Super")) {
    Desc.Super = SchedModels.findProcResUnits(SuperKind, Model);
    Desc.SuperIdx = Model.getProcResourceIdx(Desc.Super);
  }
  Desc.NumUnits = Def->getValueAsInt("NumUnits");
  return Desc;
}

void emitProcessorResources(const CodeGenSchedModels& SchedModels, const CodeGenProcModel& Model,
                            raw_ostream& OS) {
  const RecVec& Defs = Model.ProcResourceDefs;
  OS << "\n// {Name, NumUnits, SuperIdx, IsBuffered}\n"
     << "static const vorn::MCProcResourceDesc " << Model.ModelName << "ProcResources[] = {\n"
     << "  {DBGFIELD(\"InvalidUnit\")     0, 0, 0}" << (Defs.empty() ? ' ' : ',') << '\n';
  for (const Record* Def : Defs) {
    const ProcResourceDesc Desc = describeResource(SchedModels, Model, Def);
    emitDebugName(Def->getName(), ResourceNameWidth, OS);
    OS << Desc.NumUnits << ", " << Desc.SuperIdx << ", " << Desc.BufferSize << '}'
       << (Def == Defs.back() ? ' ' : ',') << " // #" << Model.getProcResourceIdx(Def);
    if (Desc.Super)
      OS << ", Super=" << escapeForComment(Desc.Super->getName());
    OS << '\n';
  }
  OS << "};\n";
}

/// A negative value, or the lack of a record, selects the consumer's default.
void EmitProcessorProp(const Record* ModelDef, StringRef Name, raw_ostream& OS) {
  const int32_t Value = ModelDef ? ModelDef->getValueAsInt(Name) : -1;
  if (Value >= 0)
    OS << "  " << Value << ", // " << Name << '\n';
  else
    OS << "  MCSchedModel::Default" << Name << ",\n";
}

void emitProcessorModel(const CodeGenSchedModels& SchedModels, const CodeGenProcModel& Model,
                        raw_ostream& OS) {
  // A model without a record of its own is named after its itineraries.
  const Record* Owner = Model.ModelDef && Model.ModelDef->getName() == Model.ModelName
                            ? Model.ModelDef
                            : Model.ItinsDef;
  checkCppIdentifier(Model.ModelName, Owner, "scheduling model");
  if (Model.hasInstrSchedModel())
    emitProcessorResources(SchedModels, Model, OS);
  else if (!Model.ProcResourceDefs.empty())
    PrintFatalError(
        Model.ModelDef,
        "SchedMachineModel defines ProcResources without defining WriteRes SchedWriteRes");

  OS << "\nstatic const vorn::MCSchedModel " << Model.ModelName << " = {\n";
  for (const char* Name : {"IssueWidth", "MicroOpBufferSize", "LoopMicroOpBufferSize",
                           "LoadLatency", "HighLatency", "MispredictPenalty"})
    EmitProcessorProp(Model.ModelDef, Name, OS);
  for (const char* Name : {"PostRAScheduler", "CompleteModel"})
    OS << "  " << (Model.ModelDef && Model.ModelDef->getValueAsBit(Name)) << ", // " << Name
       << '\n';
  OS << "  " << Model.Index << ", // Processor ID\n";

  if (Model.hasInstrSchedModel())
    OS << "  " << Model.ModelName << "ProcResources,\n"
       << "  " << Model.ModelName << "SchedClasses,\n"
       << "  " << Model.ProcResourceDefs.size() + 1 << ",\n"
       << "  " << SchedModels.SchedClasses.size() << ",\n";
  else
    OS << "  nullptr, nullptr, 0, 0, // No instruction-level machine model.\n";

  if (Model.hasItineraries())
    OS << "  " << Model.ItinsDef->getName() << "};\n";
  else
    OS << "  nullptr}; // No Itinerary\n";
}

void emitProcessorLookup(const CodeGenSchedModels& SchedModels, StringRef Target, raw_ostream& OS) {
  OS << "\n// Sorted (by key) array of itineraries for CPU subtype.\n"
     << "extern const vorn::SubtargetInfoKV " << Target << "ProcSchedKV[] = {\n";
  for (const Record* Processor : SchedModels.Processors)
    OS << "  { \"" << escapeForLiteral(Processor->getValueAsString("Name")) << "\", (const void *)&"
       << SchedModels.getModelForProc(Processor).ModelName << " }"
       << (Processor == SchedModels.Processors.back() ? "\n" : ",\n");
  OS << "};\n";
}

} // namespace

void EmitSchedModel(const CodeGenSchedModels& SchedModels, StringRef Target, raw_ostream& OS) {
  OS << R"(#ifdef DBGFIELD
#error "<target>GenSubtargetInfo.inc requires a DBGFIELD macro"
#endif
#ifndef NDEBUG
#define DBGFIELD(x) x,
#else
#define DBGFIELD(x)
#endif
)";
  if (SchedModels.hasItineraries())
    emitItineraryTables(SchedModels, Target, OS);
  OS << R"(
// ===============================================================
// Data tables for the new per-operand machine model.
)";
  EmitSchedClassTables(SchedModels, Target, OS);
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    emitProcessorModel(SchedModels, Model, OS);
  emitProcessorLookup(SchedModels, Target, OS);
  OS << "#undef DBGFIELD";
}

} // namespace vorn
