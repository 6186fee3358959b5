// The rows of the scheduling tables: per-operand machine models, and itineraries.

#pragma once

#include "Basics.h"

namespace vorn {

struct InstrStage {
  enum ReservationKinds { Required, Reserved };

  int Cycles;
  unsigned Units;
  int NextCycles;
  ReservationKinds Kind;
};

/// Half-open ranges in the tables of stages and of operand cycles.
struct InstrItinerary {
  int NumMicroOps;
  // Equal bounds mean that there are none.
  unsigned FirstStage, LastStage;
  unsigned FirstOperandCycle, LastOperandCycle;
};

struct MCProcResourceDesc {
  const char* Name;
  unsigned NumUnits;
  unsigned SuperIdx;
  int BufferSize;
};

struct MCWriteProcResEntry {
  unsigned ProcResourceIdx;
  unsigned Cycles;
};

struct MCWriteLatencyEntry {
  int Cycles;
  unsigned WriteResourceID;
};

struct MCReadAdvanceEntry {
  unsigned UseIdx;
  unsigned WriteResourceID;
  int Cycles;
};

struct MCSchedClassDesc {
  const char* Name;
  uint16_t NumMicroOps;
  bool BeginGroup, EndGroup;
  // Unlike an itinerary, a class gives a start and a count for each shared table: start 3 and
  // count 2 are the rows 3 and 4.
  unsigned WriteProcResIdx, NumWriteProcResEntries;
  unsigned WriteLatencyIdx, NumWriteLatencyEntries;
  unsigned ReadAdvanceIdx, NumReadAdvanceEntries;

  // The two highest values of `NumMicroOps` are markers. A variant class counts as valid, so
  // `isVariant` has to be asked as well before the number is taken for a count.
  bool isValid() const { return NumMicroOps != 0xffff; }
  bool isVariant() const { return NumMicroOps == 0xfffe; }
};

struct MCSchedModel {
  // Being static, these take no place in the aggregate, whose rows begin with `IssueWidth`.
  static constexpr int DefaultIssueWidth = 1, DefaultMicroOpBufferSize = 0,
                       DefaultLoopMicroOpBufferSize = 0, DefaultLoadLatency = 3,
                       DefaultHighLatency = 12, DefaultMispredictPenalty = 8;

  int IssueWidth, MicroOpBufferSize, LoopMicroOpBufferSize;
  int LoadLatency, HighLatency, MispredictPenalty;
  bool PostRAScheduler, CompleteModel;
  unsigned ProcID;
  const MCProcResourceDesc* Resources;
  const MCSchedClassDesc* Classes;
  unsigned NumResources, NumClasses;
  // Indexed by scheduling class, without a count of its own.
  const InstrItinerary* Itineraries;
};

/// The itineraries of one processor, with the tables that they point into.
struct InstrItineraryData {
  // The first three tables stay the same when `MCSubtargetInfo` changes the processor; only
  // `Itineraries` is replaced.
  const InstrStage* Stages;
  const unsigned* OperandCycles;
  const unsigned* ForwardingPaths;
  const InstrItinerary* Itineraries;

  ArrayRef<InstrStage> getStages(unsigned SchedClass) const {
    // `Itineraries` must be set by then, and the class is not checked against a bound. A range
    // from 2 to 4 yields the stages 2 and 3.
    const InstrItinerary& Itin = Itineraries[SchedClass];
    return {Stages + Itin.FirstStage, Stages + Itin.LastStage};
  }
};

} // namespace vorn
