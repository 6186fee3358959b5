// The bit sets, equivalence classes and wide integers, held against plain models.

#include "Dice.h"
#include "vorn/ADT/APInt.h"
#include "vorn/ADT/BitVector.h"
#include "vorn/ADT/IntEqClasses.h"
#include "vorn/ADT/SparseBitVector.h"

#include <gtest/gtest.h>
#include <numeric>
#include <set>
#include <vector>

using namespace vorn;

namespace {

using Numbers = std::set<unsigned>;

void expectMembers(const auto& Members, const Numbers& Model) {
  ASSERT_EQ(std::vector(Members.begin(), Members.end()), std::vector(Model.begin(), Model.end()));
}

TEST(BitVector, BehavesLikeASetOfNumbers) {
  Dice Roll;
  BitVector A, B;
  Numbers ModelA, ModelB;
  for (int Step = 0; Step != 5000; ++Step) {
    const unsigned Bit = Roll.below(200);
    if (Roll.oneIn(4)) {
      const bool Value = Roll.oneIn(3);
      ModelA.erase(ModelA.lower_bound(Bit), ModelA.end());
      for (unsigned New = A.size(); Value && New < Bit; ++New)
        ModelA.insert(New);
      A.resize(Bit, Value);
    } else if (Roll.oneIn(12)) {
      A |= B;
      ASSERT_GE(A.size(), B.size());
      ModelA.insert(ModelB.begin(), ModelB.end());
    } else if (Roll.oneIn(12)) {
      A &= B;
      std::erase_if(ModelA, [&](unsigned Member) { return !ModelB.contains(Member); });
    } else if (Roll.oneIn(12)) {
      A.reset();
      ModelA.clear();
    } else if (Bit < A.size()) {
      A[Bit] = !A[Bit];
      if (!ModelA.erase(Bit))
        ModelA.insert(Bit);
    } else {
      std::swap(A, B);
      std::swap(ModelA, ModelB);
    }
    ASSERT_NO_FATAL_FAILURE(expectMembers(A.set_bits(), ModelA));
    ASSERT_EQ(A.count(), ModelA.size());
    ASSERT_EQ(A.any(), !ModelA.empty());
    ASSERT_EQ(A.anyCommon(B), std::ranges::find_first_of(ModelA, ModelB) != ModelA.end());
  }
}

TEST(SparseBitVector, BehavesLikeASetOfNumbers) {
  Dice Roll;
  const auto RandomBit = [&] { return Roll.below(24) * 64 - Roll.below(2); };
  for (int Life = 0; Life != 500; ++Life) {
    SparseBitVector<> Sets[2];
    Numbers Models[2];
    for (unsigned Left = Roll.below(16); Left != 0; --Left) {
      const unsigned Which = Roll.below(2), Bit = RandomBit();
      ASSERT_EQ(Sets[Which].test(Bit), Models[Which].contains(Bit));
      Sets[Which].set(Bit);
      Models[Which].insert(Bit);
    }
    ASSERT_EQ(Sets[0] |= Sets[1], !std::ranges::includes(Models[0], Models[1]));
    ASSERT_FALSE(Sets[0] |= Sets[0]);
    Models[0].merge(Models[1]);
    ASSERT_NO_FATAL_FAILURE(expectMembers(Sets[0], Models[0]));
    ASSERT_EQ(Sets[0].count(), Models[0].size());
    ASSERT_EQ(Sets[0].find_first(), Models[0].empty() ? -1 : int(*Models[0].begin()));
  }
}

TEST(IntEqClasses, AgreesWithRelabelling) {
  constexpr unsigned Size = 24;
  Dice Roll;
  for (int Life = 0; Life != 200; ++Life) {
    IntEqClasses Classes(Size);
    std::vector<unsigned> Leaders(Size);
    std::iota(Leaders.begin(), Leaders.end(), 0);
    for (unsigned Left = Roll.below(30); Left != 0; --Left) {
      const unsigned A = Roll.below(Size), B = Roll.below(Size);
      const auto [Winner, Loser] = std::minmax({Leaders[A], Leaders[B]});
      std::ranges::replace(Leaders, Loser, Winner);
      ASSERT_EQ(Classes.join(A, B), Winner);
    }
    const Numbers Ranked(Leaders.begin(), Leaders.end());
    Classes.compress();
    ASSERT_EQ(Classes.getNumClasses(), Ranked.size());
    for (unsigned I = 0; I != Size; ++I)
      ASSERT_EQ(Classes[I], std::distance(Ranked.begin(), Ranked.find(Leaders[I])));
  }
}

TEST(APInt, CutsAndExtendsToItsWidth) {
  EXPECT_EQ(APInt(5, 0xff).getZExtValue(), 0x1fU);
  EXPECT_EQ(APInt(64, -1).getZExtValue(), UINT64_MAX);
  EXPECT_EQ(APInt(100, -1).getActiveBits(), 64U);
  EXPECT_EQ(APInt(100, -1, /*IsSigned=*/true).getActiveBits(), 100U);

  APInt Mask(130, 0);
  EXPECT_FALSE(Mask);
  Mask.setBit(64);
  EXPECT_TRUE(Mask);
  EXPECT_EQ(Mask.countLeadingZeros(), 65U);
  EXPECT_DEATH(Mask.getZExtValue(), "Too many bits");
}

} // namespace
