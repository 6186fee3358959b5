// What a single scheduling write or read costs on one processor model.

#pragma once

#include "Target/CodeGenSchedule.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {

/// A resource that a write holds, and for how long.
struct MCWriteProcResEntry {
  uint32_t ProcResourceIdx = 0;
  uint32_t Cycles = 0;

  auto operator<=>(const MCWriteProcResEntry&) const = default;
};

/// How long after issue the result of a write is ready.
struct MCWriteLatencyEntry {
  int32_t Cycles = 0;
  /// The write, if some read advance depends on it; else 0.
  uint32_t WriteResourceID = 0;

  auto operator<=>(const MCWriteLatencyEntry&) const = default;
};

/// What some writes take from the processor, in sum.
struct ResourceUse {
  bool Unsupported = false;
  bool BeginGroup = false;
  bool EndGroup = false;
  int64_t NumMicroOps = 0;
  /// The write resources with the count of micro-ops farthest from 0, to blame for a bad sum.
  const Record* Heaviest = nullptr;
  int64_t HeaviestWeight = -1;
  /// One entry for each resource, by ascending index.
  std::vector<MCWriteProcResEntry> Resources;

  void add(const ResourceUse& Other);
  /// A resource that is used twice is held for the sum of the cycles.
  void addResource(MCWriteProcResEntry Entry);
};

/// One write operand, with its sequences and aliases expanded.
struct WriteCost {
  /// The write that produces the result.
  const CodeGenSchedRW* LastWrite = nullptr;
  MCWriteLatencyEntry Latency;
  ResourceUse Use;
};

/// One read operand: by how many cycles it shortens the latency of the writes that feed it.
struct ReadCost {
  bool Unsupported = false;
  int32_t Cycles = 0;
  /// The writes for which the advance holds, ascending; 0 for any. Empty without an advance.
  IdxVec WriteIDs;
};

/// Works out each cost when it is first asked for, so that only operands that the processor can
/// meet need a description.
class OperandCosts {
public:
  OperandCosts(const CodeGenSchedModels& SchedModels, const CodeGenProcModel& Model);

  const WriteCost& getWriteCost(unsigned WriteIdx);
  const ReadCost& getReadCost(unsigned ReadIdx);

private:
  /// The search for the record that gives the cost of a write, or of a read.
  struct CostRecords {
    /// The class of the writes or reads.
    const char* Kind;
    /// The class of those that carry their own cost.
    const char* SelfDescribingClass;
    /// The class of the records that give a cost to another, and their field that names it.
    const char* DescribingClass;
    const char* DescribedField;
    const RecVec& Defs;
    /// From a write or read to the positions in `Defs` of the records that name it.
    std::optional<DenseMap<const Record*, IdxVec>> Positions = std::nullopt;

    IdxVec findDescribing(const Record* Def);
  };

  WriteCost computeWriteCost(const CodeGenSchedRW& Write);
  ReadCost computeReadCost(const CodeGenSchedRW& Read);
  ResourceUse getResourceUse(const Record* WriteRes) const;
  RecVec getImpliedResources(Record* Resource) const;
  void addSuperResources(Record* Units, RecVec& Implied) const;
  const Record* findCostRecord(const CodeGenSchedRW& RW, CostRecords& Records) const;
  const Record* findAliasTarget(const CodeGenSchedRW& RW) const;
  [[noreturn]] void reportNoResources(const CodeGenSchedRW& RW) const;

  const CodeGenSchedModels& SchedModels;
  const CodeGenProcModel& Model;
  CostRecords WriteResources;
  CostRecords ReadAdvances;
  std::vector<std::optional<WriteCost>> WriteCosts;
  std::vector<std::optional<ReadCost>> ReadCosts;
};

} // namespace vorn
