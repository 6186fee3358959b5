// Writes the per-operand scheduling tables and the processor models that point into them.

#include "Tables/SubtargetSchedModel.h"

#include "EmitterSupport.h"
#include "Tables/SchedClassTables.h"
#include "Tables/SubtargetItineraries.h"
#include "Target/CodeGenSchedule.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/Format.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>
#include <optional>
#include <vector>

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

/// How one of the tables into which the classes point is written: its columns, its type and its
/// name, and the row of index 0, which no class uses.
struct SharedTableForm {
  StringRef Columns;
  StringRef Type;
  StringRef Name;
  StringRef InvalidRow;
};

constexpr StringRef SharedTableHead = R"(
// @Columns@
extern const vorn::@Type@ @Target@@Name@[] = {
@InvalidRow@)";

/// Writes the rows after the first with `WriteFields`, and `Comment` of each row after its number.
template <typename Entry>
void emitSharedTable(const SharedTableForm& Form, ArrayRef<Entry> Rows, StringRef Target,
                     void (*WriteFields)(const Entry&, raw_ostream&),
                     ArrayRef<std::string> Comments, raw_ostream& OS) {
  OS << fillIn(SharedTableHead, {{"Columns", Form.Columns},
                                 {"Type", Form.Type},
                                 {"Target", Target},
                                 {"Name", Form.Name},
                                 {"InvalidRow", Form.InvalidRow}});
  for (size_t Row = 1; Row < Rows.size(); ++Row) {
    OS << "  {";
    WriteFields(Rows[Row], OS);
    emitRowEnd(Row, Rows.size(), OS);
    if (!Comments.empty())
      OS << ' ' << escapeForComment(Comments[Row]);
    OS << '\n';
  }
  OS << "}; // " << Target << Form.Name << '\n';
}

void writeProcResource(const MCWriteProcResEntry& Entry, raw_ostream& OS) {
  OS << twoColumns(Entry.ProcResourceIdx) << ", " << twoColumns(Entry.Cycles);
}

void writeLatency(const MCWriteLatencyEntry& Entry, raw_ostream& OS) {
  OS << twoColumns(Entry.Cycles) << ", " << twoColumns(Entry.WriteResourceID);
}

void writeReadAdvance(const MCReadAdvanceEntry& Entry, raw_ostream& OS) {
  OS << Entry.UseIdx << ", " << twoColumns(Entry.WriteResourceID) << ", "
     << twoColumns(Entry.Cycles);
}

void emitSharedTables(const SchedClassTables& Tables, StringRef Target, raw_ostream& OS) {
  emitSharedTable<MCWriteProcResEntry>({"{ProcResourceIdx, Cycles}", "MCWriteProcResEntry",
                                        "WriteProcResTable", "  { 0,  0}, // Invalid\n"},
                                       Tables.WriteProcResources.getEntries(), Target,
                                       writeProcResource, {}, OS);
  emitSharedTable<MCWriteLatencyEntry>({"{Cycles, WriteResourceID}", "MCWriteLatencyEntry",
                                        "WriteLatencyTable", "  { 0,  0}, // Invalid\n"},
                                       Tables.WriteLatencies.getEntries(), Target, writeLatency,
                                       Tables.WriterNames, OS);
  emitSharedTable<MCReadAdvanceEntry>({"{UseIdx, WriteResourceID, Cycles}", "MCReadAdvanceEntry",
                                       "ReadAdvanceTable", "  {0,  0,  0}, // Invalid\n"},
                                      Tables.ReadAdvances.getEntries(), Target, writeReadAdvance,
                                      {}, OS);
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

void emitClassTables(const CodeGenSchedModels& SchedModels, const SchedClassTables& Tables,
                     StringRef Target, raw_ostream& OS) {
  emitSharedTables(Tables, Target, OS);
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

/// A resource's row and the number by which the classes refer to it.
struct ResourceRow {
  const Record* Def;
  ProcResourceDesc Desc;
  unsigned Index;
};

/// The rows of a model's table of resources, or none for a model without one; checks the model.
std::vector<ResourceRow> getResourceRows(const CodeGenSchedModels& SchedModels,
                                         const CodeGenProcModel& Model) {
  // A model without a record of its own is named after its itineraries.
  const Record* Owner = Model.ModelDef && Model.ModelDef->getName() == Model.ModelName
                            ? Model.ModelDef
                            : Model.ItinsDef;
  checkCppIdentifier(Model.ModelName, Owner, "scheduling model");
  std::vector<ResourceRow> Rows;
  if (!Model.hasInstrSchedModel()) {
    if (!Model.ProcResourceDefs.empty())
      PrintFatalError(
          Model.ModelDef,
          "SchedMachineModel defines ProcResources without defining WriteRes SchedWriteRes");
    return Rows;
  }
  for (const Record* Def : Model.ProcResourceDefs)
    Rows.push_back({Def, describeResource(SchedModels, Model, Def), Model.getProcResourceIdx(Def)});
  return Rows;
}

void emitProcessorResources(const CodeGenProcModel& Model, ArrayRef<ResourceRow> Rows,
                            raw_ostream& OS) {
  OS << "\n// {Name, NumUnits, SuperIdx, IsBuffered}\n"
     << "static const vorn::MCProcResourceDesc " << Model.ModelName << "ProcResources[] = {\n"
     << "  {DBGFIELD(\"InvalidUnit\")     0, 0, 0}" << (Rows.empty() ? ' ' : ',') << '\n';
  for (const auto& [Def, Desc, Index] : Rows) {
    emitDebugName(Def->getName(), ResourceNameWidth, OS);
    OS << Desc.NumUnits << ", " << Desc.SuperIdx << ", " << Desc.BufferSize << '}'
       << (Def == Rows.back().Def ? ' ' : ',') << " // #" << Index;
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
                        ArrayRef<ResourceRow> Resources, raw_ostream& OS) {
  if (Model.hasInstrSchedModel())
    emitProcessorResources(Model, Resources, OS);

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
  ListSeparator NextRow(",\n");
  for (const Record* Processor : SchedModels.Processors)
    OS << NextRow << "  { \"" << escapeForLiteral(Processor->getValueAsString("Name"))
       << "\", (const void *)&" << SchedModels.getModelForProc(Processor).ModelName << " }";
  OS << (SchedModels.Processors.empty() ? "" : "\n") << "};\n";
}

} // namespace

struct SchedModelOutput::Tables {
  explicit Tables(const CodeGenSchedModels& SchedModels);

  const CodeGenSchedModels& SchedModels;
  std::optional<ItineraryOutput> Itineraries;
  SchedClassTables Classes;
  std::vector<std::vector<ResourceRow>> Resources; ///< By model.
};

/// In the order in which the tables are written, so that the first error is that of the text
/// that would have come first.
SchedModelOutput::Tables::Tables(const CodeGenSchedModels& SchedModels) : SchedModels(SchedModels) {
  if (SchedModels.hasItineraries())
    Itineraries.emplace(SchedModels);
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    GenSchedClassTables(SchedModels, Model, Classes);
  for (const CodeGenProcModel& Model : SchedModels.ProcModels)
    Resources.push_back(getResourceRows(SchedModels, Model));
}

SchedModelOutput::SchedModelOutput(const CodeGenSchedModels& SchedModels)
    : Computed(std::make_unique<const Tables>(SchedModels)) {}

SchedModelOutput::~SchedModelOutput() = default;

void SchedModelOutput::emit(StringRef Target, raw_ostream& OS) const {
  const Tables& T = *Computed;
  OS << R"(#ifdef DBGFIELD
#error "<target>GenSubtargetInfo.inc requires a DBGFIELD macro"
#endif
#ifndef NDEBUG
#define DBGFIELD(x) x,
#else
#define DBGFIELD(x)
#endif
)";
  if (T.Itineraries)
    T.Itineraries->emit(Target, OS);
  OS << R"(
// ===============================================================
// Data tables for the new per-operand machine model.
)";
  emitClassTables(T.SchedModels, T.Classes, Target, OS);
  for (size_t Index = 0; const CodeGenProcModel& Model : T.SchedModels.ProcModels)
    emitProcessorModel(T.SchedModels, Model, T.Resources[Index++], OS);
  emitProcessorLookup(T.SchedModels, Target, OS);
  OS << "#undef DBGFIELD";
}

} // namespace vorn
