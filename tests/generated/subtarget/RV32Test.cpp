// The RV32 example's subtarget class, used as a compiler would.

#include "MCInstrInfo.h"
#include "TargetSubtargetInfo.h"

#include <gtest/gtest.h>
#include <memory>

#define GET_REGINFO_ENUM
#include "RV32-register-info.inc"
#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#include "RV32-instr-info.inc"
#define GET_SUBTARGETINFO_ENUM
#define GET_SUBTARGETINFO_MC_DESC
#define GET_SUBTARGETINFO_HEADER
#include "RV32-subtarget.inc"

namespace vorn {

// Derives a subtarget from the generated RV32 class and checks what a processor name and feature
// string select: features, instruction latencies and read advances. The struct stands between two
// includes of the same tables, since the first supplies its base class and the second the body of
// its parsing method. That method runs in the constructor's body, after HasM has received its
// default of false, so the parsed value is the one that remains. The timing tests go through
// describe, which resolves an opcode to its scheduling class for one processor.
struct RV32Subtarget : RV32GenSubtargetInfo {
  RV32Subtarget(StringRef CPU, StringRef FS = "") : RV32GenSubtargetInfo({}, CPU, FS) {
    ParseSubtargetFeatures(CPU, FS);
  }
  void ParseSubtargetFeatures(StringRef CPU, StringRef FS);

  bool HasM = false;
};

} // namespace vorn

#define GET_SUBTARGETINFO_TARGET_DESC
#define GET_SUBTARGETINFO_CTOR
#include "RV32-subtarget.inc"

using namespace vorn;

namespace {

// Builds an instruction with two blank operands and an immediate as the third, because resolving a
// class may depend on operand values.
const MCSchedClassDesc& describe(const RV32Subtarget& Subtarget, unsigned Opcode, int Imm = 1) {
  const MachineInstr MI{{Opcode, {{}, {}, MCOperand::createImm(Imm)}}};
  return TargetSchedModel(Subtarget).resolve(RV32Insts[Opcode].SchedClass, MI);
}

TEST(RV32Subtarget, FeaturesComeFromTheProcessorOrTheUser) {
  EXPECT_FALSE(RV32Subtarget("generic").HasM);
  EXPECT_TRUE(RV32Subtarget("generic", "+m").HasM);
  EXPECT_TRUE(RV32Subtarget("kestrel").HasM);

  const std::unique_ptr<MCSubtargetInfo> Made(createRV32MCSubtargetInfoImpl({}, "kestrel", ""));
  EXPECT_TRUE(Made->getFeatureBits()[RV32::FeatureM]);
}

TEST(RV32Subtarget, EachProcessorHasItsOwnTiming) {
  const RV32Subtarget Kestrel("kestrel"), Sparrow("sparrow");
  const auto Latency = [](const RV32Subtarget& Subtarget, unsigned Opcode, int Imm = 1) {
    // Only the first written result is looked at.
    return Subtarget.getLatencies(describe(Subtarget, Opcode, Imm)).front().Cycles;
  };
  EXPECT_EQ(Latency(Kestrel, RV32::MUL), 3);
  EXPECT_EQ(Latency(Kestrel, RV32::MULHU), 4);
  EXPECT_EQ(Latency(Kestrel, RV32::REM), 16);
  EXPECT_EQ(Latency(Kestrel, RV32::ADDI, 5), 1);
  // The same opcode costs 1 cycle with immediate 5 and 0 with immediate 0, so Kestrel's class is
  // chosen by the operand. Sparrow makes no such distinction.
  EXPECT_EQ(Latency(Kestrel, RV32::ADDI, 0), 0);
  EXPECT_EQ(Latency(Sparrow, RV32::ADDI, 0), 1);
  // An instruction the processor lacks still resolves, but to a class marked invalid.
  EXPECT_FALSE(describe(Sparrow, RV32::MUL).isValid());

  EXPECT_EQ(Kestrel.getSchedModel().IssueWidth, 2);
  EXPECT_EQ(Kestrel.getSchedModel().HighLatency, MCSchedModel::DefaultHighLatency);
  EXPECT_EQ(RV32Subtarget("generic").getSchedModel().Classes, nullptr);
}

TEST(RV32Subtarget, AStoreReadsEarlyFromALoadOnly) {
  const RV32Subtarget Kestrel("kestrel");
  const auto WriterID = [&](unsigned Opcode) {
    return Kestrel.getLatencies(describe(Kestrel, Opcode)).front().WriteResourceID;
  };
  const ArrayRef<MCReadAdvanceEntry> Reads = Kestrel.getReadAdvances(describe(Kestrel, RV32::SW));
  ASSERT_EQ(Reads.size(), 1u);
  // The stored value is needed two cycles later than usual, and only when the writer is a load;
  // ADD's write has another ID and gets no such advance.
  EXPECT_EQ(Reads[0].Cycles, 2);
  EXPECT_EQ(Reads[0].WriteResourceID, WriterID(RV32::LW));
  EXPECT_NE(Reads[0].WriteResourceID, WriterID(RV32::ADD));
}

} // namespace
