// What the comments of the Mosaic example promise.

#include "vorn/Target/TargetRegisterInfo.h"

#include <gmock/gmock.h>

namespace vorn {
// Checks the register tables generated for Mosaic by querying one constant register info object
// that all the tests share. The queries cover sub-registers and their bit ranges, an inferred
// register class with its types and allocation orders, pressure weights, and Dwarf numbers in both
// directions.
class MosaicFrameLowering : public TargetFrameLowering {};
} // namespace vorn

#define GET_REGINFO_ENUM
#define GET_REGINFO_MC_DESC
#define GET_REGINFO_HEADER
#define GET_REGINFO_TARGET_DESC
#include "Mosaic-register-info.inc"

using namespace vorn;
using namespace vorn::Mosaic;
using testing::ElementsAre;
using testing::FieldsAre;

namespace {

// The tests only read this object, so they do not depend on the order they run in.
const MosaicGenRegisterInfo Info(NoRegister);

TEST(Mosaic, MissingIndicesAreMadeUpWithTheirBitRanges) {
  EXPECT_EQ(Info.getSubReg(L1, hi16), H5);
  EXPECT_EQ(Info.getSubReg(L1, third16), H6);
  EXPECT_EQ(Info.getSubReg(L1, hi32_then_hi16), H7);
  EXPECT_EQ(Info.getSubReg(V1_V2_V3, second_third), V2_V3);

  const auto* Ranges = Info.getTables().SubRegIndexRanges;
  // The fields are offset and size: third16 covers bits 32 to 47, and second_third below covers
  // bits 128 to 383.
  EXPECT_THAT(Ranges[third16], FieldsAre(32, 16));
  EXPECT_THAT(Ranges[hi32_then_hi16], FieldsAre(48, 16));
  EXPECT_THAT(Ranges[second_third], FieldsAre(128, 256));
  // The name table has no entry for "no index", hence the minus one; the range table above is
  // indexed directly.
  EXPECT_STREQ(Info.SubRegIndexNames[second_third - 1], "second_third");
}

TEST(Mosaic, InferredClassInheritsTypesAndOrders) {
  const auto GetOrder = [](const TargetRegisterClass& RC, bool OptimizeForSize) {
    MachineFunction MF;
    MF.OptimizeForSize = OptimizeForSize;
    const ArrayRef<MCPhysReg> Order = RC.GetAllocationOrder(MF);
    return std::vector(Order.begin(), Order.end());
  };
  EXPECT_THAT(GetOrder(WordsRegClass, false), ElementsAre(W5, W4, W3, W2, W1, W0));
  EXPECT_THAT(GetOrder(WordsRegClass, true), ElementsAre(W3, W2, W1, W0));

  const TargetRegisterClass& Inferred = Words_with_hi16RegClass;
  // Addresses are compared, so the lookup must return this very class object, not an equal one.
  EXPECT_EQ(Info.getSubClassWithSubReg(&WordsRegClass, lo16), &Inferred);
  EXPECT_THAT(GetOrder(Inferred, false), ElementsAre(W3, W2, W1, W0));
  // MVT::Other ends the type list, so three entries are read for two types.
  EXPECT_THAT(std::vector(Inferred.VTs, Inferred.VTs + 3),
              ElementsAre(MVT::i32, MVT::f32, MVT::Other));
}

TEST(Mosaic, WordsWithoutHalvesWeighAsMuchAsTheOthers) {
  // Six registers of weight 2 make the limit of 12. W4 has no halves, so its single unit weighs 2,
  // where H0's unit weighs 1.
  EXPECT_THAT(Info.getRegClassWeight(&WordsRegClass), FieldsAre(2, 12));
  EXPECT_EQ(Info.getRegUnitWeight(Info.getUnits(W4).front()), 2u);
  EXPECT_EQ(Info.getRegUnitWeight(Info.getUnits(H0).front()), 1u);
}

TEST(Mosaic, LongRegistersBorrowDwarfNumbers) {
  EXPECT_EQ(Info.getDwarfNumber(L1), 2u);
  // L1 and W2 share number 2, and the way back leads to W2.
  EXPECT_EQ(Info.getRegOfDwarfNumber(2), W2);
}

} // namespace
