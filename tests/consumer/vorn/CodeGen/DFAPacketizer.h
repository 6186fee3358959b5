// Walks the generated automaton. Generated text includes it under this name.

#pragma once

#include "MCSchedule.h"

namespace vorn {

class DFAPacketizer {
public:
  DFAPacketizer(const InstrItineraryData* Itineraries, const int64_t (*Transitions)[2],
                const unsigned* FirstRows)
      : Itineraries(Itineraries), Transitions(Transitions), FirstRows(FirstRows) {}

  /// Adds an instruction to the packet, if it fits.
  bool tryAdd(unsigned SchedClass) {
    uint64_t Input = 0;
    for (const InstrStage& Stage : Itineraries->getStages(SchedClass))
      if (Stage.Units != 0)
        Input = Input << 16 | Stage.Units;
    for (unsigned Row = FirstRows[State]; Row < FirstRows[State + 1]; ++Row) {
      if (Transitions[Row][0] == static_cast<int64_t>(Input)) {
        State = Transitions[Row][1];
        return true;
      }
    }
    return false;
  }

private:
  const InstrItineraryData* Itineraries;
  const int64_t (*Transitions)[2];
  const unsigned* FirstRows;
  unsigned State = 0;
};

} // namespace vorn
