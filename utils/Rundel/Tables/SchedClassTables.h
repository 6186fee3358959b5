// What each scheduling class costs on each processor, in the layout of the consumer's tables.

#pragma once

#include "Tables/OperandCosts.h"
#include "Tables/SharedRunTable.h"
#include "vorn/ADT/DenseSet.h"

#include <compare>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

/// The advance of one read operand over one write, or with ID 0 over any.
struct MCReadAdvanceEntry {
  uint32_t UseIdx = 0;
  uint32_t WriteResourceID = 0;
  int32_t Cycles = 0;

  auto operator<=>(const MCReadAdvanceEntry&) const = default;
};

/// One class on one processor.
struct MCSchedClassDesc {
  /// `NumMicroOps` of a class that the processor does not support.
  static constexpr uint16_t InvalidNumMicroOps = 0xffff;
  /// `NumMicroOps` of a class that the consumer must first resolve to another.
  static constexpr uint16_t VariantNumMicroOps = 0xfffe;

  uint16_t NumMicroOps = 0;
  bool BeginGroup = false;
  bool EndGroup = false;
  TableRun WriteProcResources;
  TableRun WriteLatencies;
  TableRun ReadAdvances;
};

/// The classes of all models, and the tables whose rows they share.
struct SchedClassTables {
  /// By model and class. Empty for a model that does not describe operands.
  std::vector<std::vector<MCSchedClassDesc>> ProcSchedClasses;
  SharedRunTable<MCWriteProcResEntry> WriteProcResources;
  SharedRunTable<MCWriteLatencyEntry> WriteLatencies;
  SharedRunTable<MCReadAdvanceEntry> ReadAdvances;
  /// For comments: the writes that share each row of `WriteLatencies`.
  std::vector<std::string> WriterNames = {"InvalidWrite"};
  /// The pairs of row and write that `WriterNames` already accounts for.
  DenseSet<std::pair<unsigned, unsigned>> NamedWriters;
};

/// Adds the classes of the next model, and extends the shared tables for them.
void GenSchedClassTables(const CodeGenSchedModels& SchedModels, const CodeGenProcModel& Model,
                         SchedClassTables& Tables);

} // namespace vorn
