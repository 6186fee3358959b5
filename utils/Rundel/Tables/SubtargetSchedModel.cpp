// Writes the per-operand scheduling tables and the processor models that point into them.

#include "Tables/SubtargetSchedModel.h"

#include "Tables/SchedClassTables.h"
#include "Tables/SubtargetItineraries.h"
#include "Target/CodeGenSchedule.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/Format.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>

namespace vorn {
namespace {

constexpr size_t ClassNameWidth = 18;
constexpr size_t ResourceNameWidth = 15;

FormattedNumber twoColumns(int32_t Value) { return format_decimal(Value, 2); }

/// Opens a row with a name that only debug builds of the consumer keep.
void emitDebugName(raw_ostream& OS, StringRef Name, size_t Width) {
  OS << "  {DBGFIELD(\"" << Name << "\") ";
  if (Name.size() < Width)
    OS.indent(Width - Name.size());
}

/// Closes a row of a table with `Size` rows, up to the end of its number.
void emitRowEnd(raw_ostream& OS, size_t Row, size_t Size) {
  OS << (Row + 1 < Size ? "}," : "}") << " // #" << Row;
}

void emitWriteProcResTable(raw_ostream& OS, const SchedClassTables& Tables, StringRef Target) {
  const ArrayRef<MCWriteProcResEntry> Rows = Tables.WriteProcResources.getEntries();
  OS << "\n// {ProcResourceIdx, Cycles}\n"
     << "extern const vorn::MCWriteProcResEntry " << Target << "WriteProcResTable[] = {\n"
     << "  { 0,  0}, // Invalid\n";
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    OS << "  {" << twoColumns(Rows[Row].ProcResourceIdx) << ", " << twoColumns(Rows[Row].Cycles);
    emitRowEnd(OS, Row, Rows.size());
    OS << '\n';
  }
  OS << "}; // " << Target << "WriteProcResTable\n";
}

void emitWriteLatencyTable(raw_ostream& OS, const SchedClassTables& Tables, StringRef Target) {
  const ArrayRef<MCWriteLatencyEntry> Rows = Tables.WriteLatencies.getEntries();
  OS << "\n// {Cycles, WriteResourceID}\n"
     << "extern const vorn::MCWriteLatencyEntry " << Target << "WriteLatencyTable[] = {\n"
     << "  { 0,  0}, // Invalid\n";
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    OS << "  {" << twoColumns(Rows[Row].Cycles) << ", " << twoColumns(Rows[Row].WriteResourceID);
    emitRowEnd(OS, Row, Rows.size());
    OS << ' ' << Tables.WriterNames[Row] << '\n';
  }
  OS << "}; // " << Target << "WriteLatencyTable\n";
}

void emitReadAdvanceTable(raw_ostream& OS, const SchedClassTables& Tables, StringRef Target) {
  const ArrayRef<MCReadAdvanceEntry> Rows = Tables.ReadAdvances.getEntries();
  OS << "\n// {UseIdx, WriteResourceID, Cycles}\n"
     << "extern const vorn::MCReadAdvanceEntry " << Target << "ReadAdvanceTable[] = {\n"
     << "  {0,  0,  0}, // Invalid\n";
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    OS << "  {" << Rows[Row].UseIdx << ", " << twoColumns(Rows[Row].WriteResourceID) << ", "
       << twoColumns(Rows[Row].Cycles);
    emitRowEnd(OS, Row, Rows.size());
    OS << '\n';
  }
  OS << "}; // " << Target << "ReadAdvanceTable\n";
}

void emitSchedClasses(raw_ostream& OS, const CodeGenSchedModels& SchedModels, StringRef Model,
                      ArrayRef<MCSchedClassDesc> Rows) {
  OS << R"(
// {Name, NumMicroOps, BeginGroup, EndGroup, WriteProcResIdx,#, WriteLatencyIdx,#, ReadAdvanceIdx,#}
static const vorn::MCSchedClassDesc )";
  OS << Model << R"(SchedClasses[] = {
  {DBGFIELD("InvalidSchedClass")  65535, 0, 0,  0, 0,  0, 0,  0, 0},
)";
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    const MCSchedClassDesc& Desc = Rows[Row];
    emitDebugName(OS, SchedModels.getSchedClass(Row).Name, ClassNameWidth);
    OS << Desc.NumMicroOps << ", " << Desc.BeginGroup << ", " << Desc.EndGroup;
    for (const TableRun& Run : {Desc.WriteProcResources, Desc.WriteLatencies, Desc.ReadAdvances})
      OS << ", " << twoColumns(Run.Start) << ", " << Run.Length;
    emitRowEnd(OS, Row, Rows.size());
    OS << '\n';
  }
  OS << "}; // " << Model << "SchedClasses\n";
}

void EmitSchedClassTables(raw_ostream& OS, const CodeGenSchedModels& SchedModels,
                          StringRef Target) {
  SchedClassTables Tables;
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    GenSchedClassTables(SchedModels, Model, Tables);

  emitWriteProcResTable(OS, Tables, Target);
  emitWriteLatencyTable(OS, Tables, Target);
  emitReadAdvanceTable(OS, Tables, Target);
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    if (Model.hasInstrSchedModel())
      emitSchedClasses(OS, SchedModels, Model.ModelName, Tables.ProcSchedClasses[Model.Index]);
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

void emitProcessorResources(raw_ostream& OS, const CodeGenSchedModels& SchedModels,
                            const CodeGenProcModel& Model) {
  const RecVec& Defs = Model.ProcResourceDefs;
  OS << "\n// {Name, NumUnits, SuperIdx, IsBuffered}\n"
     << "static const vorn::MCProcResourceDesc " << Model.ModelName << "ProcResources[] = {\n"
     << "  {DBGFIELD(\"InvalidUnit\")     0, 0, 0}" << (Defs.empty() ? ' ' : ',') << '\n';
  for (const Record* Def : Defs) {
    const ProcResourceDesc Desc = describeResource(SchedModels, Model, Def);
    emitDebugName(OS, Def->getName(), ResourceNameWidth);
    OS << Desc.NumUnits << ", " << Desc.SuperIdx << ", " << Desc.BufferSize << '}'
       << (Def == Defs.back() ? ' ' : ',') << " // #" << Model.getProcResourceIdx(Def);
    if (Desc.Super)
      OS << ", Super=" << Desc.Super->getName();
    OS << '\n';
  }
  OS << "};\n";
}

/// A negative value, or the lack of a record, selects the consumer's default.
void EmitProcessorProp(raw_ostream& OS, const Record* ModelDef, StringRef Name) {
  const int32_t Value = ModelDef ? ModelDef->getValueAsInt(Name) : -1;
  if (Value >= 0)
    OS << "  " << Value << ", // " << Name << '\n';
  else
    OS << "  MCSchedModel::Default" << Name << ",\n";
}

void emitProcessorModel(raw_ostream& OS, const CodeGenSchedModels& SchedModels,
                        const CodeGenProcModel& Model) {
  if (Model.hasInstrSchedModel())
    emitProcessorResources(OS, SchedModels, Model);
  else if (!Model.ProcResourceDefs.empty())
    PrintFatalError(
        Model.ModelDef->getLoc(),
        "SchedMachineModel defines ProcResources without defining WriteRes SchedWriteRes");

  OS << "\nstatic const vorn::MCSchedModel " << Model.ModelName << " = {\n";
  for (const char* Name : {"IssueWidth", "MicroOpBufferSize", "LoopMicroOpBufferSize",
                           "LoadLatency", "HighLatency", "MispredictPenalty"})
    EmitProcessorProp(OS, Model.ModelDef, Name);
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

void emitProcessorLookup(raw_ostream& OS, const CodeGenSchedModels& SchedModels, StringRef Target) {
  OS << "\n// Sorted (by key) array of itineraries for CPU subtype.\n"
     << "extern const vorn::SubtargetInfoKV " << Target << "ProcSchedKV[] = {\n";
  for (const Record* Processor : SchedModels.Processors)
    OS << "  { \"" << Processor->getValueAsString("Name") << "\", (const void *)&"
       << SchedModels.getModelForProc(Processor).ModelName << " }"
       << (Processor == SchedModels.Processors.back() ? "\n" : ",\n");
  OS << "};\n";
}

} // namespace

void EmitSchedModel(raw_ostream& OS, const CodeGenSchedModels& SchedModels, StringRef Target) {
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
    emitItineraryTables(OS, SchedModels, Target);
  OS << R"(
// ===============================================================
// Data tables for the new per-operand machine model.
)";
  EmitSchedClassTables(OS, SchedModels, Target);
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    emitProcessorModel(OS, SchedModels, Model);
  emitProcessorLookup(OS, SchedModels, Target);
  OS << "#undef DBGFIELD";
}

} // namespace vorn
