// The descriptors of the example target, against what the architecture says.

#include "MCInstrInfo.h"

#include <gmock/gmock.h>

#define GET_REGINFO_ENUM
#include "RV32-register-info.inc"

#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#include "RV32-instr-info.inc"

using namespace vorn;
using testing::ElementsAre;

namespace {

TEST(RV32InstrInfo, OnlyLoadsAndStoresTouchMemory) {
  MCInstrInfo Info;
  InitRV32MCInstrInfo(&Info);
  std::vector<StringRef> Loads, Stores;
  for (unsigned Opcode = RV32::G_BR + 1; Opcode != Info.getNumOpcodes(); ++Opcode) {
    if (Info.get(Opcode).has(MCID::MayLoad))
      Loads.push_back(Info.getName(Opcode));
    if (Info.get(Opcode).has(MCID::MayStore))
      Stores.push_back(Info.getName(Opcode));
  }
  EXPECT_THAT(Loads, ElementsAre("LB", "LBU", "LH", "LHU", "LW"));
  EXPECT_THAT(Stores, ElementsAre("SB", "SH", "SW"));
}

TEST(RV32InstrInfo, DescriptorsNameTheirSchedulingClasses) {
  EXPECT_EQ(RV32Insts[RV32::LW].SchedClass, RV32::Sched::WriteLoad);
  EXPECT_EQ(RV32Insts[RV32::DIV].SchedClass, RV32::Sched::WriteDiv);
  EXPECT_EQ(RV32Insts[RV32::COPY].SchedClass, RV32::Sched::NoInstrModel);
}

} // namespace
