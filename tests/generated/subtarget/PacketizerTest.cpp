// The compiled automaton against an exhaustive search for free units.

#include "MCInstrInfo.h"
#include "TargetSubtargetInfo.h"

#include <gmock/gmock.h>
#include <memory>
#include <vector>

#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#include "WideQuartet-instr-info.inc"
#define GET_SUBTARGETINFO_MC_DESC
#define GET_SUBTARGETINFO_HEADER
#define GET_SUBTARGETINFO_CTOR
#include "WideQuartet-subtarget.inc"
// This defines a member of the class above.
#include "WideQuartet-dfa-packetizer.inc"

using namespace vorn;
using namespace vorn::QuartetPipelineFU;
using testing::ElementsAre;

namespace {

/// Whether each stage can have one of its units to itself.
bool fits(ArrayRef<unsigned> Stages, unsigned Taken = 0) {
  // With no stage left to place, every earlier choice stands.
  if (Stages.empty())
    return true;
  // Walks the single bits up to the highest one in the stage's mask. A mask of 0 never enters the
  // loop and so does not fit.
  for (unsigned Unit = 1; Unit <= Stages.front(); Unit <<= 1) {
    // A pair also occupies its two slots, so it conflicts with either slot taken alone, in
    // whichever order they are placed.
    const unsigned Needs =
        Unit | (Unit == LowPair ? Slot0 | Slot1 : 0) | (Unit == HighPair ? Slot2 | Slot3 : 0);
    // Taken is passed by value, so a failed choice leaves nothing behind. For stages {Slot0 |
    // Slot1, Slot0}, giving Slot0 to the first leaves none for the second; the search returns and
    // gives the first Slot1.
    if ((Stages.front() & Unit) && !(Needs & Taken) && fits(Stages.subspan(1), Taken | Needs))
      return true;
  }
  return false;
}

/// Tries every way to extend a packet; returns the most instructions that could be added.
unsigned checkExtensions(const InstrItineraryData& Itineraries, const DFAPacketizer& Packet,
                         const std::vector<unsigned>& Stages) {
  unsigned Most = 0;
  for (unsigned Class = 1; Class < Quartet::Sched::SCHED_LIST_END; ++Class) {
    std::vector<unsigned> Longer = Stages;
    // Stages without units are left out, because fits would reject their empty mask although they
    // need nothing.
    for (const InstrStage& Stage : Itineraries.getStages(Class))
      if (Stage.Units != 0)
        Longer.push_back(Stage.Units);
    // Works on a copy, so that each class is tried against the same packet.
    DFAPacketizer Next = Packet;
    const bool Accepted = Next.tryAdd(Class);
    EXPECT_EQ(Accepted, fits(Longer)) << testing::PrintToString(Longer);
    // Going deeper after a mismatch would only repeat it for longer packets. The recursion ends
    // because units run out, so an accepted class must take at least one unit.
    if (Accepted && !testing::Test::HasFailure())
      Most = std::max(Most, 1 + checkExtensions(Itineraries, Next, Longer));
  }
  return Most;
}

unsigned checkAllPackets(StringRef CPU) {
  const QuartetGenSubtargetInfo Subtarget({}, CPU, "");
  const std::unique_ptr<DFAPacketizer> Empty(
      Subtarget.createDFAPacketizer(&Subtarget.getItineraries()));
  return checkExtensions(Subtarget.getItineraries(), *Empty, {});
}

TEST(Packetizer, AcceptsExactlyWhatFits) {
  // q1 has a packet of four instructions and none longer, while q2 must allow more than four.
  EXPECT_EQ(checkAllPackets("q1"), 4u);
  EXPECT_GT(checkAllPackets("q2"), 4u);
}

TEST(Itineraries, ReadBackAsDescribed) {
  const std::unique_ptr<MCSubtargetInfo> Subtarget(createQuartetMCSubtargetInfoImpl({}, "q1", ""));
  const InstrItineraryData& Data = Subtarget->getItineraries();
  const unsigned Class = QuartetInsts[Quartet::MAC].SchedClass;

  std::vector<std::pair<unsigned, int>> Stages;
  // The units are alternatives within one mask: MAC takes Slot2 or Slot3 for one cycle, then
  // Multiplier for two.
  for (const InstrStage& Stage : Data.getStages(Class))
    Stages.emplace_back(Stage.Units, Stage.Cycles);
  EXPECT_THAT(Stages, ElementsAre(std::pair(Slot2 | Slot3, 1), std::pair(Multiplier, 2)));

  std::vector<std::pair<unsigned, unsigned>> Operands;
  const InstrItinerary& Itin = Data.Itineraries[Class];
  for (unsigned Row = Itin.FirstOperandCycle; Row < Itin.LastOperandCycle; ++Row)
    Operands.emplace_back(Data.OperandCycles[Row], Data.ForwardingPaths[Row]);
  const unsigned Bypass = QuartetPipelineBypass::Accumulate;
  EXPECT_THAT(Operands,
              ElementsAre(std::pair(3u, Bypass), std::pair(1u, Bypass), std::pair(1u, 0u)));
}

} // namespace
