// The vectors and the small sets, held against the standard containers.

#include "Dice.h"
#include "vorn/ADT/Algorithms.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/IndexedMap.h"
#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/ADT/SmallSet.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/TinyPtrVector.h"

#include <gmock/gmock.h>
#include <memory>
#include <set>
#include <vector>

using namespace vorn;
using testing::ElementsAre;

namespace {

/// Applies one operation, chosen by Roll, to a SmallVector or to a std::vector.
template <typename Vector, typename OtherVector, typename T>
void mutate(Vector& V, OtherVector& Other, Dice& Roll, const std::vector<T>& Values) {
  const T& Value = Values[Roll.below(Values.size())];
  const auto Position = V.begin() + Roll.below(V.size() + 1);
  const unsigned Count = Roll.below(Values.size());
  switch (Roll.below(12)) {
    case 0:
      return V.push_back(Value);
    case 1:
      return V.empty() ? void() : V.push_back(V.front());
    case 2:
      return V.empty() ? void() : V.pop_back();
    case 3:
      return V.push_back(*V.insert(Position, V.empty() ? Value : V.back()));
    case 4:
      return void(V.insert(Position, Values.begin(), Values.begin() + Count));
    case 5:
      return void(V.erase(Position, Position + Roll.below(V.end() - Position + 1)));
    case 6:
      return V.resize(Count);
    case 7:
      return V.assign(Count, Value);
    case 8:
      return V.swap(Other);
    case 9:
      return void(V = Other);
    case 10:
      V = std::move(Other);
      return Other.clear();
    default:
      return V.reserve(Count);
  }
}

template <typename T, unsigned N, unsigned M>
void compareWithStdVector(const std::vector<T>& Values) {
  Dice Roll;
  // Short lives, because a vector leaves its inline storage soon and for good.
  for (int Life = 0; Life != 500; ++Life) {
    SmallVector<T, N> A;
    SmallVector<T, M> B;
    std::vector<T> ModelA, ModelB;
    for (int Step = 0; Step != 12; ++Step) {
      Dice SameRoll = Roll;
      mutate<SmallVectorImpl<T>>(Step % 3 ? A : static_cast<SmallVectorImpl<T>&>(B),
                                 Step % 3 ? B : static_cast<SmallVectorImpl<T>&>(A), Roll, Values);
      mutate(Step % 3 ? ModelA : ModelB, Step % 3 ? ModelB : ModelA, SameRoll, Values);
      ASSERT_EQ(ArrayRef<T>(A).vec(), ModelA);
      ASSERT_EQ(ArrayRef<T>(B).vec(), ModelB);
      ASSERT_EQ(A < B, ModelA < ModelB);
      ASSERT_EQ(A == B, ModelA == ModelB);
    }
  }
}

TEST(SmallVector, BehavesLikeStdVector) { compareWithStdVector<int, 4, 0>({1, 2, 3, 4, 5, 6, 7}); }

TEST(SmallVector, DestroysEveryElementOnce) {
  std::vector<std::shared_ptr<int>> Values(7);
  std::ranges::generate(Values, [] { return std::make_shared<int>(); });
  compareWithStdVector<std::shared_ptr<int>, 2, 5>(Values);
  for (const auto& Value : Values)
    EXPECT_EQ(Value.use_count(), 1);
}

template <typename T>
std::vector<size_t> capacitiesUpTo(size_t Size) {
  SmallVector<T, 4> V;
  std::vector<size_t> Capacities{V.capacity()};
  while (V.size() != Size) {
    V.emplace_back();
    if (V.capacity() != Capacities.back())
      Capacities.push_back(V.capacity());
  }
  return Capacities;
}

TEST(SmallVector, GrowsGeometrically) {
  EXPECT_THAT(capacitiesUpTo<int>(20), ElementsAre(4, 9, 19, 39));
  EXPECT_THAT(capacitiesUpTo<std::string>(20), ElementsAre(4, 8, 16, 32));
}

TEST(SmallVector, MovingHandsOverTheHeapBlock) {
  SmallVector<int, 2> Source{1, 2, 3};
  const int* Block = Source.data();
  const SmallVector<int, 8> Target = std::move(Source);
  EXPECT_EQ(Target.data(), Block);
  EXPECT_TRUE(Source.empty());
  EXPECT_EQ(Source.capacity(), 2U);
}

TEST(SmallVector, TakesRangesOfItsOwnElements) {
  const std::string A(40, 'a'), B(40, 'b');
  SmallVector<std::string, 2> V{A, B};
  V.append(V.rbegin(), V.rend());
  V.insert(V.begin() + 1, V.begin(), V.end());
  EXPECT_THAT(V, ElementsAre(A, A, B, B, A, B, B, A));
  V.assign(V.begin() + 3, V.begin() + 5);
  EXPECT_THAT(V, ElementsAre(B, A));
}

TEST(ArrayRef, SlicesAndChecksItsBounds) {
  int Numbers[] = {5, -1, 7, 3};
  array_pod_sort(std::begin(Numbers), std::end(Numbers));
  const ArrayRef<int> View = Numbers;
  EXPECT_THAT(View.slice(1), ElementsAre(3, 5, 7));
  EXPECT_THAT(View.slice(1, 2), ElementsAre(3, 5));
  EXPECT_DEATH(View[4], "Invalid index");
}

TEST(SmallPtrSet, BehavesLikeStdSet) {
  static long Objects[600];
  Dice Roll;
  for (const size_t Range : {6, 12, 90, 600}) {
    SmallPtrSet<long*, 8> Set;
    std::set<long*> Model;
    for (int Step = 0; Step != 4000; ++Step) {
      long* Pointer = Objects + Roll.below(Range);
      ASSERT_EQ(Set.count(Pointer), Model.count(Pointer));
      if (Roll.oneIn(2))
        ASSERT_EQ(Set.insert(Pointer).second, Model.insert(Pointer).second);
      else
        ASSERT_EQ(Set.erase(Pointer), Model.erase(Pointer) != 0);
      ASSERT_EQ(Set.size(), Model.size());
      if (Roll.oneIn(100)) {
        SmallPtrSet<long*, 8> Copy = Set;
        Set = std::move(Copy);
        ASSERT_TRUE(Copy.empty());
        ASSERT_EQ(std::set(Set.begin(), Set.end()), Model);
      }
    }
  }
}

TEST(SmallPtrSet, SurvivesFillingUpWithTombstones) {
  static long Objects[5000];
  SmallPtrSet<long*, 1> Set;
  Set.insert(Objects);
  for (long* Pointer = Objects + 1; Pointer != std::end(Objects); ++Pointer) {
    ASSERT_EQ(*Set.insert(Pointer).first, Pointer);
    ASSERT_TRUE(Set.erase(Pointer));
  }
  EXPECT_THAT(Set, ElementsAre(Objects));
}

template <typename SetType>
void compareWithDeduplicatedVector(auto Element) {
  Dice Roll;
  for (int Life = 0; Life != 50; ++Life) {
    SetType Set;
    std::vector<typename SetType::value_type> Model;
    for (int Step = 0; Step != 40; ++Step) {
      const auto Value = Element(Roll.below(12));
      const bool IsNew = std::ranges::count(Model, Value) == 0;
      ASSERT_EQ(Set.contains(Value), !IsNew);
      ASSERT_EQ(Set.insert(Value), IsNew);
      if (IsNew)
        Model.push_back(Value);
      while (!Model.empty() && Roll.oneIn(3)) {
        Set.pop_back();
        Model.pop_back();
      }
      ASSERT_EQ(ArrayRef(Set).vec(), Model);
    }
  }
}

TEST(SetVector, KeepsTheOrderOfFirstInsertion) {
  static int Objects[12];
  compareWithDeduplicatedVector<SetVector<unsigned>>(std::identity());
  compareWithDeduplicatedVector<SmallSetVector<unsigned, 4>>(std::identity());
  compareWithDeduplicatedVector<SmallSetVector<int*, 4>>([](unsigned I) { return Objects + I; });
}

TEST(TinyPtrVector, HoldsAnyNumberInOneWord) {
  static_assert(sizeof(TinyPtrVector<long*>) == sizeof(long*));
  long Objects[7];
  TinyPtrVector<long*> List;
  std::vector<long*> Model;
  for (long& Object : Objects) {
    const TinyPtrVector<long*> Before = List;
    List.push_back(&Object);
    EXPECT_EQ(ArrayRef(Before).vec(), Model);
    Model.push_back(&Object);
    EXPECT_EQ(ArrayRef(List).vec(), Model);
  }
}

TEST(IndexedMap, FillsNewSlotsAndNeverShrinks) {
  IndexedMap<int> Map(-1);
  Map.grow(2);
  Map[2] = 9;
  Map.grow(0);
  Map.grow(3);
  EXPECT_THAT((std::vector{Map[0], Map[2], Map[3]}), ElementsAre(-1, 9, -1));
  EXPECT_DEATH(Map[4], "out of bounds");
}

} // namespace
