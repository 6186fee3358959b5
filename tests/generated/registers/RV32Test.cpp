// The registers of the RV32 example, against the architecture and its calling convention.

#include "vorn/Target/TargetRegisterInfo.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace vorn {
class RV32FrameLowering : public TargetFrameLowering {};
} // namespace vorn

// One section at a time, as a compiler includes them in different files.
#define GET_REGINFO_ENUM
#include "RV32-register-info.inc"
#define GET_REGINFO_HEADER
#include "RV32-register-info.inc"
#define GET_REGINFO_TARGET_DESC
#include "RV32-register-info.inc"
#define GET_REGINFO_MC_DESC
#include "RV32-register-info.inc"

using namespace vorn;

TEST(RV32Registers, AreNumberedAsInTheArchitecture) {
  MCRegisterInfo Info;
  InitRV32MCRegisterInfo(&Info, RV32::X1);
  for (unsigned Number = 0; Number != 32; ++Number) {
    const unsigned Reg = Info.getRegOfDwarfNumber(Number).value();
    EXPECT_EQ(Info.getName(Reg), 'X' + std::to_string(Number));
    EXPECT_EQ(Info.getEncodingValue(Reg), Number);
    EXPECT_TRUE(Info.getRegClass(RV32::GPRRegClassID).contains(Reg));
  }
  EXPECT_THROW(InitRV32MCRegisterInfo(&Info, RV32::X1, /*DwarfFlavour=*/1), std::logic_error);
}

TEST(RV32Registers, CallsClobberOnlyTemporariesAndArguments) {
  const RV32GenRegisterInfo Info(RV32::X1);
  const std::set<unsigned> Clobbered = {5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 28, 29, 30, 31};
  ASSERT_STREQ(Info.getRegMaskNames()[0], "SavedByCallee");
  for (unsigned Number = 0; Number != 32; ++Number)
    EXPECT_NE(isInMask(Info.getRegMasks()[0], RV32::X0 + Number), Clobbered.contains(Number));
}
