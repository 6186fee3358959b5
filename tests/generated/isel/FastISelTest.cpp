// Runs the fast selector of Fast.rdl.

#include "Bench.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Calls the generated `fastEmit_` functions directly and compares the text that `takeLog()`
// returns after them. The fixtures are themselves the selectors, so test bodies can call generated
// members and change `Features` without an object in between. GoogleTest makes a new fixture for
// each test, which therefore starts with no features. In the expected text, v1 is register 1, and
// a "!" follows a register that was passed with true.
struct FastSelector : BenchSelector<FastISel>, testing::Test {
#include "Fast-fast-isel.inc"
};

struct SpelledSelector : BenchSelector<FastISel>, testing::Test {
#include "Spelled-fast-isel.inc"
};

constexpr MVT::SimpleValueType i32 = MVT::i32, i64 = MVT::i64, f32 = MVT::f32, f64 = MVT::f64;

TEST_F(FastSelector, PassesTheOperandsOfEveryForm) {
  const ConstantFP Half{"0.5"};
  EXPECT_EQ(takeLog(fastEmit_(i32, i32, ISD::CLOCK)), "GPR = Word");
  EXPECT_EQ(takeLog(fastEmit_i(i32, i32, ISD::Constant, -7)), "GPR = Word #-7");
  EXPECT_EQ(takeLog(fastEmit_f(f64, f64, ISD::FloatConstant, &Half)), "FPR = Float #0.5");
  EXPECT_EQ(takeLog(fastEmit_rf(f32, f32, ISD::FADD, 1, true, &Half)), "FPR = Float v1! #0.5");
  EXPECT_EQ(takeLog(fastEmit_rri(i32, i32, ISD::SELECT, 1, false, 2, true, 9)),
            "GPR = Word v1 v2! #9");
  // Truncation picks a part of the register, so the log names a sub-register index and no
  // instruction.
  EXPECT_EQ(takeLog(fastEmit_r(i64, i32, ISD::TRUNC, 1, true)),
            "part " + std::to_string(Bench::Low) + " of v1!");
  // The first operand travels in R7: it is copied there first, and the instruction then lists only
  // v2.
  EXPECT_EQ(takeLog(fastEmit_rr(i32, i32, ISD::SDIV, 1, false, 2, true)),
            "R7 = COPY v1; GPR = Word v2!");
}

TEST_F(FastSelector, DispatchesOnOpcodeAndTypes) {
  const auto select = [&](unsigned Opcode, MVT From, MVT To) {
    return takeLog(fastEmit_r(From, To, Opcode, 1, false));
  };
  EXPECT_EQ(select(ISD::BITCAST, i32, f32), "FPR = Float v1");
  EXPECT_EQ(select(ISD::BITCAST, f64, i64), "Pairs = Wide v1");
  // The source i32 has a pattern above, but not with this result type; in the next line it is the
  // source type that has none.
  EXPECT_EQ(select(ISD::BITCAST, i32, i64), "no match");
  EXPECT_EQ(select(ISD::BITCAST, f32, i32), "no match");
  EXPECT_EQ(select(ISD::SEXT, i32, i64), "Pairs = Wide v1");
  EXPECT_EQ(select(ISD::SEXT, i32, f64), "FPR = Float v1");
  EXPECT_EQ(select(ISD::SEXT, i32, f32), "no match");
  EXPECT_EQ(select(ISD::FNEG, f32, f32), "no match");
}

TEST_F(FastSelector, TriesSpecialConstantsFirst) {
  const auto add = [&](MVT VT, int64_t Imm) {
    return takeLog(fastEmit_ri(VT, VT, ISD::ADD, 1, false, Imm));
  };
  // -8 has an instruction of its own. Were the general pattern for i32 tried first, it could take
  // -8 as it takes 8.
  EXPECT_EQ(add(i32, -8), "GPR = OtherWord v1 #-8");
  EXPECT_EQ(add(i32, 8), "GPR = Word v1 #8");
  // For i64 there is no general pattern to fall back on, so 2 matches and 3 does not.
  EXPECT_EQ(add(i64, 2), "Pairs = Wide v1 #2");
  EXPECT_EQ(add(i64, 3), "no match");
}

TEST_F(FastSelector, PrefersTheLaterOfTwoAvailablePatterns) {
  // `Features` runs through 0, 1, 2 and 3. Bit 0 makes Word available and bit 1 OtherWord; at 3
  // both are, and OtherWord wins.
  for (const char* Expected :
       {"no match", "GPR = Word v1! v2", "GPR = OtherWord v1! v2", "GPR = OtherWord v1! v2"}) {
    EXPECT_EQ(takeLog(fastEmit_rr(i32, i32, ISD::SUB, 1, true, 2, false)), Expected) << Features;
    ++Features;
  }
}

// The functions are named by the opcode without the "::" that leads it.
TEST_F(SpelledSelector, DispatchesOnAnOpcodeFromTheGlobalNamespace) {
  EXPECT_EQ(takeLog(fastEmit_SpelledISD_MUL_rr(i32, i32, 1, false, 2, true)),
            "GPR = OtherWord v1 v2!");
  EXPECT_EQ(takeLog(fastEmit_rr(i32, i32, SpelledISD::MUL, 1, false, 2, false)),
            "GPR = OtherWord v1 v2");
  EXPECT_EQ(takeLog(fastEmit_rr(i32, i32, ISD::ADD, 1, false, 2, false)), "no match");
}

} // namespace
