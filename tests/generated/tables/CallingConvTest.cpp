// Runs the generated calling conventions over argument lists.

#include "CallingConv.h"

#include <gtest/gtest.h>

#define GET_REGINFO_ENUM
#include "RV32-register-info.inc"

using namespace vorn;
using namespace vorn::RV32;
using enum CCValAssign::LocInfo;
using enum ISD::ArgFlagsTy::Extension;

namespace {

using Convention = bool(unsigned, MVT, MVT, CCValAssign::LocInfo, ISD::ArgFlagsTy, CCState&);

// A custom handler records the location itself and returns true to say that the argument is dealt
// with. This is the opposite sense of a whole convention's result, where false means placed.
bool placeFlag(unsigned ValNo, MVT ValVT, MVT LocVT, CCValAssign::LocInfo How, ISD::ArgFlagsTy,
               CCState& State) {
  State.addLoc(CCValAssign::getReg(ValNo, ValVT, X31, LocVT, How));
  return true;
}

// Has the signature of a whole convention, so it returns false after placing the value. The v4i32
// argument below ends up in X30 this way.
bool CC_ByHand(unsigned ValNo, MVT ValVT, MVT LocVT, CCValAssign::LocInfo How, ISD::ArgFlagsTy,
               CCState& State) {
  State.addLoc(CCValAssign::getReg(ValNo, ValVT, X30, LocVT, How));
  return false;
}

#include "Conventions-callingconv.inc"

// The fields are in the order in which expectPlaces unpacks them; leaving out the flags means none
// are set.
struct Argument {
  MVT VT;
  CCValAssign Expected;
  ISD::ArgFlagsTy Flags = {};
};

// The first field tells a register from a stack slot, and the second holds the register number or
// the offset accordingly.
CCValAssign inReg(unsigned Reg, MVT VT = MVT::i32, CCValAssign::LocInfo How = Full) {
  return {true, Reg, VT, How};
}

CCValAssign onStack(unsigned Offset, MVT VT = MVT::i32, CCValAssign::LocInfo How = Full) {
  return {false, Offset, VT, How};
}

// Places the arguments in order against one state, so that each sees the registers and stack used
// by those before it. The state is returned for callers that want to go on from there.
CCState expectPlaces(Convention& CC, const std::vector<Argument>& Arguments) {
  CCState State;
  for (unsigned I = 0; I != Arguments.size(); ++I) {
    const auto& [VT, Expected, Flags] = Arguments[I];
    EXPECT_FALSE(CC(I, VT, VT, Full, Flags, State)) << "argument " << I;
    // Expects one location per argument; at() throws if the convention recorded none.
    EXPECT_EQ(State.Locs.at(I), Expected) << "argument " << I;
  }
  return State;
}

TEST(CallingConv, RV32ArgumentsFillTheRegistersAndThenTheStack) {
  // X10 to X17 take the first eight. The i8 after them is widened to i32 and fills offsets 0 to 3,
  // so the last argument lands at 4.
  expectPlaces(CC_RV32, {
                            {MVT::i32, inReg(X10)},
                            {MVT::i8, inReg(X11, MVT::i32, SExt), {Sign}},
                            {MVT::i16, inReg(X12, MVT::i32, ZExt), {Zero}},
                            {MVT::i1, inReg(X13, MVT::i32, AExt)},
                            {MVT::f32, inReg(X14, MVT::i32, BCvt)},
                            {MVT::f128, inReg(X15, MVT::i32, Indirect)},
                            {MVT::i32, inReg(X16)},
                            {MVT::i32, inReg(X17)},
                            {MVT::i8, onStack(0, MVT::i32, AExt)},
                            {MVT::i32, onStack(4)},
                        });
}

TEST(CallingConv, RV32HasNoPlaceForAThirdResult) {
  CCState State = expectPlaces(RetCC_RV32, {{MVT::i32, inReg(X10)}, {MVT::i32, inReg(X11)}});
  // Continues from the state in which X10 and X11 are taken; true reports that no place was found.
  EXPECT_TRUE(RetCC_RV32(2, MVT::i32, MVT::i32, Full, {}, State));
}

TEST(CallingConv, ShadowsCustomFunctionsAndDelegation) {
  // The stack offsets 0, 16, 32 and 40 grow across different types, as they all draw on the same
  // state.
  expectPlaces(CC_Mixed, {
                             {MVT::i32, onStack(0), {.ByVal = true}},
                             {MVT::i1, inReg(X31, MVT::i1)},
                             {MVT::f32, inReg(X5, MVT::f64, FPExt)},
                             {MVT::f64, inReg(X6, MVT::f64)},
                             {MVT::f64, onStack(16, MVT::f64)},
                             {MVT::i64, inReg(X12, MVT::i64)},
                             {MVT::i64, onStack(32, MVT::i64)},
                             // The shadows have left only the last argument register.
                             {MVT::i8, inReg(X17, MVT::i32, SExtUpper), {Sign}},
                             {MVT::i8, onStack(40, MVT::i32, ZExtUpper), {Zero}},
                             {MVT::v4i32, inReg(X30, MVT::v4i32)},
                         });
}

} // namespace
