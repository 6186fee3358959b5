// Picks the operands that a class has on a processor, and sums up their costs.

#include "Tables/SchedClassTables.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>

// Turns each scheduling class into one descriptor for one processor model, and stores its costs as
// runs of rows in tables that all models share. `GenSchedClassTables` opens the model's list and
// passes every class to `describe`, which settles variant and inapplicable classes first, then
// picks operands, adds up their costs and interns the resulting lists. Interning waits until the
// class is known to be supported and its micro-op sum to be in range. The position in
// `ProcSchedClasses` is all that ties a list to its model, so the order of calls matters.
#define DEBUG_TYPE "subtarget-emitter"

namespace vorn {
namespace {

/// Describes the classes for one model.
class SchedClassTableBuilder {
public:
  SchedClassTableBuilder(const CodeGenSchedModels& SchedModels, const CodeGenProcModel& Model,
                         SchedClassTables& Tables)
      : SchedModels(SchedModels), Model(Model), Tables(Tables), Costs(SchedModels, Model) {}

  MCSchedClassDesc describe(const CodeGenSchedClass& SC);

private:
  bool appliesToModel(const IdxVec& ProcIndices) const;
  void findOperands(const CodeGenSchedClass& SC, IdxVec& Writes, IdxVec& Reads) const;
  bool collectReadAdvances(const IdxVec& Reads, std::vector<MCReadAdvanceEntry>& Advances);
  uint16_t getNumMicroOps(const CodeGenSchedClass& SC, const ResourceUse& Use) const;
  TableRun addLatencies(const IdxVec& Writes);
  void addWriterName(unsigned Row, const CodeGenSchedRW& Writer);

  const CodeGenSchedModels& SchedModels;
  const CodeGenProcModel& Model;
  SchedClassTables& Tables;
  OperandCosts Costs;
};

// Each early return leaves the three runs at their default, row 0 with length 0.
MCSchedClassDesc SchedClassTableBuilder::describe(const CodeGenSchedClass& SC) {
  DEBUG(SC.dump(&SchedModels));
  MCSchedClassDesc Desc;
  const auto Applies = [&](const IdxVec& ProcIndices) { return appliesToModel(ProcIndices); };
  // A variant gets only the marker. The test comes before the one on `SC.ProcIndices`, so a single
  // transition for this model is enough, whatever that list says.
  if (std::ranges::any_of(SC.Transitions, Applies, &CodeGenSchedTransition::ProcIndices)) {
    Desc.NumMicroOps = MCSchedClassDesc::VariantNumMicroOps;
    return Desc;
  }
  // This is not the same as unsupported: `NumMicroOps` stays 0 and does not become
  // `InvalidNumMicroOps`.
  if (!appliesToModel(SC.ProcIndices))
    return Desc;

  IdxVec Writes, Reads;
  findOperands(SC, Writes, Reads);
  ResourceUse Use;
  for (const unsigned Write : Writes)
    Use.add(Costs.getWriteCost(Write).Use);
  std::vector<MCReadAdvanceEntry> Advances;
  const bool ReadsAreSupported = collectReadAdvances(Reads, Advances);

  Desc.BeginGroup = Use.BeginGroup;
  Desc.EndGroup = Use.EndGroup;
  // The group flags are kept even here, but no shared table has received a row for the class yet.
  if (Use.Unsupported || !ReadsAreSupported) {
    Desc.NumMicroOps = MCSchedClassDesc::InvalidNumMicroOps;
    return Desc;
  }
  Desc.NumMicroOps = getNumMicroOps(SC, Use);
  Desc.WriteProcResources = Tables.WriteProcResources.intern(Use.Resources);
  Desc.WriteLatencies = addLatencies(Writes);
  Desc.ReadAdvances = Tables.ReadAdvances.intern(Advances);
  return Desc;
}

// The list must not be empty, since `front` is read unconditionally, and must be sorted for the
// binary search.
bool SchedClassTableBuilder::appliesToModel(const IdxVec& ProcIndices) const {
  return ProcIndices.front() == AllProcessors ||
         std::ranges::binary_search(ProcIndices, Model.Index);
}

/// An InstRW record goes before the class's own operands; an ItinRW record fills in where neither
/// has a write.
void SchedClassTableBuilder::findOperands(const CodeGenSchedClass& SC, IdxVec& Writes,
                                          IdxVec& Reads) const {
  // This compares addresses, so `Model` must be the very object that `getProcModel` returns, not a
  // copy. The first matching record wins.
  const auto InstRW = std::ranges::find_if(
      SC.InstRWs, [&](const Record* Def) { return &SchedModels.getProcModel(Def) == &Model; });
  if (InstRW != SC.InstRWs.end()) {
    SchedModels.findOverrideRWs(*InstRW, Writes, Reads);
  } else {
    Writes = SC.Writes;
    Reads = SC.Reads;
  }
  // The result is tested, not its source, so an InstRW record that yields no writes also goes on
  // to the ItinRW lookup.
  if (!Writes.empty())
    return;

  if (const Record* ItinRW = SchedModels.getItinRW(SC.ItinClassDef, Model))
    SchedModels.findOverrideRWs(ItinRW, Writes, Reads);
  if (Writes.empty())
    DEBUG(dbgs() << Model.ModelName << " does not have resources for class " << SC.Name << '\n');
}

/// Returns false at the first read that the processor does not support.
bool SchedClassTableBuilder::collectReadAdvances(const IdxVec& Reads,
                                                 std::vector<MCReadAdvanceEntry>& Advances) {
  for (unsigned UseIdx = 0; UseIdx != Reads.size(); ++UseIdx) {
    const ReadCost& Cost = Costs.getReadCost(Reads[UseIdx]);
    if (Cost.Unsupported)
      return false;
    // Read operand 1 with `WriteIDs` 3 and 5 and 2 cycles gives {1, 3, 2} and {1, 5, 2}. A read
    // without IDs adds nothing but still uses up its index.
    for (const unsigned WriteID : Cost.WriteIDs)
      Advances.push_back({UseIdx, WriteID, Cost.Cycles});
  }
  return true;
}

uint16_t SchedClassTableBuilder::getNumMicroOps(const CodeGenSchedClass& SC,
                                                const ResourceUse& Use) const {
  // The two highest values are markers, so the largest real count is 0xfffd, or 65533. Within that
  // range the conversion to `uint16_t` loses nothing.
  constexpr unsigned Most = MCSchedClassDesc::VariantNumMicroOps - 1;
  if (Use.NumMicroOps < 0 || Use.NumMicroOps > Most)
    PrintFatalError(Use.Heaviest, "With the NumMicroOps of '" + Use.Heaviest->getName() +
                                      "', the sum for class '" + SC.Name + "' on processor " +
                                      Model.ModelName + " is not between 0 and " + Twine(Most));
  return Use.NumMicroOps;
}

TableRun SchedClassTableBuilder::addLatencies(const IdxVec& Writes) {
  std::vector<MCWriteLatencyEntry> Latencies;
  for (const unsigned Write : Writes)
    Latencies.push_back(Costs.getWriteCost(Write).Latency);
  const TableRun Run = Tables.WriteLatencies.intern(Latencies);
  // Interning has to come first because it decides the rows. If the table had 5 rows and two new
  // ones were appended, the writes are named at rows 5 and 6.
  for (unsigned Idx = 0; Idx != Writes.size(); ++Idx)
    addWriterName(Run.Start + Idx, *Costs.getWriteCost(Writes[Idx]).LastWrite);
  return Run;
}

// Keeps `WriterNames` as long as `WriteLatencies`. Rows must therefore arrive in ascending order
// when they are new, as `addLatencies` passes them.
void SchedClassTableBuilder::addWriterName(unsigned Row, const CodeGenSchedRW& Writer) {
  if (!Tables.NamedWriters.insert({Row, Writer.Index}).second)
    return;
  // A row just past the end is new and takes the name as it is. A shared row collects names, so
  // `A` followed by `B` becomes `A_B`.
  if (Row == Tables.WriterNames.size())
    Tables.WriterNames.push_back(Writer.Name);
  else if (!StringRef(Tables.WriterNames[Row]).contains(Writer.Name))
    Tables.WriterNames[Row] += '_' + Writer.Name;
}

} // namespace

void GenSchedClassTables(const CodeGenSchedModels& SchedModels, const CodeGenProcModel& Model,
                         SchedClassTables& Tables) {
  // The list is added even for a model that describes no operands, so that later models keep their
  // positions.
  std::vector<MCSchedClassDesc>& Descs = Tables.ProcSchedClasses.emplace_back();
  if (!Model.hasInstrSchedModel())
    return;
  SchedClassTableBuilder Builder(SchedModels, Model, Tables);
  for (const CodeGenSchedClass& SC : SchedModels.SchedClasses)
    Descs.push_back(Builder.describe(SC));
}

} // namespace vorn
