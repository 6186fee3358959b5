// A numbering flavour without numbers, and an index named apart from a declared one.

#include "vorn/Target/TargetRegisterInfo.h"

#include <gtest/gtest.h>

namespace vorn {
// Checks the Sparse register tables where entries are absent: one Dwarf flavour numbers no
// register, the default one numbers only some, and a made-up sub-register index has to avoid a
// declared name. Each test builds its own register info, so the flavour chosen in one does not
// reach another.
class SparseFrameLowering : public TargetFrameLowering {};
} // namespace vorn

#define GET_REGINFO_ENUM
#define GET_REGINFO_MC_DESC
#define GET_REGINFO_HEADER
#define GET_REGINFO_TARGET_DESC
#include "Sparse-register-info.inc"

using namespace vorn;
using namespace vorn::Sparse;

namespace {

TEST(Sparse, FlavourWithoutNumbersHasEmptyTables) {
  for (const bool IsEH : {false, true}) {
    MCRegisterInfo Info;
    InitSparseMCRegisterInfo(&Info, A, /*DwarfFlavour=*/1, /*EHFlavour=*/1);
    for (const unsigned Reg : {A, B, C, D})
      EXPECT_FALSE(Info.getDwarfNumber(Reg, IsEH));
    EXPECT_FALSE(Info.getRegOfDwarfNumber(0, IsEH));
    // 4 is A's number in the default flavour, so a lookup that ignored the flavour would find A
    // here.
    EXPECT_FALSE(Info.getRegOfDwarfNumber(4, IsEH));

    const SparseGenRegisterInfo Target(A, /*D=*/1, /*E=*/1);
    EXPECT_FALSE(Target.getDwarfNumber(B, IsEH));
    EXPECT_FALSE(Target.getRegOfDwarfNumber(5, IsEH));
  }
}

TEST(Sparse, OtherFlavourKeepsItsNumbers) {
  MCRegisterInfo Info;
  InitSparseMCRegisterInfo(&Info, A);
  EXPECT_EQ(Info.getDwarfNumber(A), 4u);
  EXPECT_EQ(Info.getDwarfNumber(B), 5u);
  EXPECT_FALSE(Info.getDwarfNumber(C));
  EXPECT_EQ(Info.getRegOfDwarfNumber(5), unsigned{B});
}

TEST(Sparse, MadeUpIndexTakesANumberAfterTheDeclaredName) {
  const SparseGenRegisterInfo Info(A);
  EXPECT_EQ(Info.getSubReg(W, lo_then_hi_2), B);
  // W has no sub-register at the declared index, and 0 reports that.
  EXPECT_EQ(Info.getSubReg(W, lo_then_hi), 0u);
  EXPECT_STREQ(Info.SubRegIndexNames[lo_then_hi_2 - 1], "lo_then_hi_2");
}

} // namespace
