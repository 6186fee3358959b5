// Both selectors of the RV32 example.

#include "FastISel.h"
#include "SelectionDAGISel.h"

#include <gtest/gtest.h>

namespace vorn {
// Runs the DAG selector and the fast selector generated for RV32 against expected instructions.
// Both fixtures take their tables and the `HasM` switch from `RV32Machine`, and each includes its
// generated code in the class body. Tests flip `HasM` on a live selector to see division appear.
class RV32FrameLowering : public TargetFrameLowering {};
} // namespace vorn

#define GET_REGINFO_ENUM
#define GET_REGINFO_MC_DESC
#define GET_REGINFO_HEADER
#define GET_REGINFO_TARGET_DESC
#include "RV32-register-info.inc"

#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#include "RV32-instr-info.inc"

using namespace vorn;

namespace {

struct RV32Machine : testing::Test {
  RV32Machine() { InitRV32MCInstrInfo(&InstrInfo); }

  bool hasM() const { return HasM; }

  MCInstrInfo InstrInfo;
  const RV32GenRegisterInfo RegisterInfo{RV32::X1};
  // Points at the fixture itself, so a predicate that asks `Subtarget->hasM()` sees the present
  // value of `HasM`.
  const RV32Machine* Subtarget = this;
  bool HasM = false;
};

// `RV32Machine` has to stay the first base. Bases are constructed in order, so `InstrInfo` is
// filled and `RegisterInfo` built before the selector's constructor receives them.
struct RV32DAGSelector : RV32Machine, SelectionDAGISel {
  RV32DAGSelector() : SelectionDAGISel(InstrInfo, RegisterInfo) {}
#include "RV32-dag-isel.inc"
};

struct RV32FastSelector : RV32Machine, FastISel {
  RV32FastSelector() : FastISel(InstrInfo, RegisterInfo) {}
#include "RV32-fast-isel.inc"
};

TEST_F(RV32DAGSelector, ChoosesTheShortestCode) {
  // Many cases sit at the edge of a field. A signed 12-bit immediate ends at 2047, so 2048 becomes
  // LUI(#1), which is 4096, plus -2048. 8192 is 2 times 4096 and needs only the LUI. A shift by 31
  // fits the immediate form, a shift by 32 does not.
  const std::pair<StringRef, StringRef> Cases[] = {
      {"0", "ADDI(%X0, #0)"},
      {"-2048", "ADDI(%X0, #-2048)"},
      {"8192", "LUI(#2)"},
      {"2048", "ADDI(LUI(#1), #-2048)"},
      {"ADD(a, 2047)", "ADDI(a, #2047)"},
      {"ADD(a, 2048)", "ADD(a, 2048)"},
      {"SHL(a, 31)", "SLLI(a, #31)"},
      {"SHL(a, 32)", "SLL(a, 32)"},
      {"SEXT_FROM(a, i16)", "SRAI(SLLI(a, #16), #16)"},
      {"COMPARE(a, 10, UnsignedLT)", "SLTIU(a, #10)"},
      {"COMPARE(a, b, NE)", "SLTU(%X0, XOR(a, b))"},
      {"BRANCH(chain, COMPARE(a, b, SignedGE), Block:Other)", "BGE+chain(a, b, Block:Other)"},
      {"BRANCH(chain, a, Block:Other)", "BNE+chain(a, %X0, Block:Other)"},
      {"LOAD.s8(chain, ADD(p, -4))", "LB+chain+memory(p, #-4)"},
      {"LOAD.16(chain, ADD(p, 4096))", "LHU+chain+memory(ADD(p, 4096), #0)"},
      {"STORE.32(chain, a, ADD(p, 8))", "SW+chain+memory(a, p, #8)"},
  };
  for (const auto& [Graph, Expected] : Cases) {
    const std::string Outcome = select(Graph);
    // An outcome may begin with log entries, each ended by "; ", and only the instruction after
    // the last of them is compared. Without a separator the whole text is the instruction.
    const size_t EndOfLog = Outcome.rfind("; ");
    EXPECT_EQ(Outcome.substr(EndOfLog == Outcome.npos ? 0 : EndOfLog + 2), Expected) << Graph;
  }
}

TEST_F(RV32DAGSelector, DividesOnlyWithTheExtension) {
  EXPECT_EQ(select("UDIV(a, b)"), "no match");
  // Changed between two selections of the same graph, so the predicate must be asked anew each
  // time and not remembered.
  HasM = true;
  EXPECT_EQ(select("UDIV(a, b)"), "DIVU(a, b)");
}

TEST_F(RV32FastSelector, DividesOnlyWithTheExtension) {
  const auto divide = [&] {
    return takeLog(fastEmit_rr(MVT::i32, MVT::i32, ISD::UDIV, 1, false, 2, true));
  };
  EXPECT_EQ(divide(), "no match");
  HasM = true;
  EXPECT_EQ(divide(), "GPR = DIVU v1 v2!");
}

} // namespace
