// The hash tables, held against std::map, and the hashing and allocation beneath them.

#include "Dice.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/DenseSet.h"
#include "vorn/ADT/FoldingSet.h"
#include "vorn/ADT/Hashing.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringSet.h"
#include "vorn/Support/Allocator.h"
#include "vorn/Support/StringSaver.h"

#include <gmock/gmock.h>
#include <array>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <set>

using namespace vorn;

namespace {

template <typename Map, typename Key>
void compareWithStdMap(auto RandomKey) {
  using Value = std::shared_ptr<int>;
  const Value Values[] = {std::make_shared<int>(), std::make_shared<int>()};
  Dice Roll;
  Map Table;
  std::map<Key, Value> Model;
  for (int Step = 0; Step != 20000; ++Step) {
    const Key K = RandomKey(Roll);
    const Value& V = Values[Roll.below(2)];
    ASSERT_EQ(Table.lookup(K), Model.contains(K) ? Model[K] : nullptr);
    if (Roll.oneIn(2)) {
      ASSERT_EQ(Table.erase(K), Model.erase(K) != 0);
    } else if (Roll.oneIn(2)) {
      Table[K] = Model[K] = V;
    } else {
      const auto [Entry, IsNew] = Table.insert({K, V});
      ASSERT_EQ(IsNew, Model.insert({K, V}).second);
      ASSERT_EQ(Entry->second, Model[K]);
    }
    ASSERT_EQ(Table.size(), Model.size());
    if (Roll.oneIn(1000)) {
      Table = Map(Table);
      ASSERT_EQ(decltype(Model)(Table.begin(), Table.end()), Model);
    }
  }
  Table.clear();
  Model.clear();
  EXPECT_EQ(Values[0].use_count() + Values[1].use_count(), 2);
}

TEST(DenseMap, BehavesLikeStdMap) {
  compareWithStdMap<DenseMap<long, std::shared_ptr<int>>, long>(
      [](Dice& Roll) { return long(Roll.below(900)) << 32; });
  using Pair = std::pair<unsigned, std::string>;
  compareWithStdMap<DenseMap<Pair, std::shared_ptr<int>>, Pair>(
      [](Dice& Roll) { return Pair(Roll.below(4), Roll.text("ab", 5)); });
}

TEST(DenseMap, ReservesNoKeys) {
  const long Extremes[] = {LONG_MAX, LONG_MAX - 1, LONG_MIN, -1, -2, 0};
  EXPECT_THAT(DenseSet<long>(std::begin(Extremes), std::end(Extremes)),
              testing::UnorderedElementsAreArray(Extremes));
}

TEST(DenseMap, GrowsAtThreeQuartersButNotForTombstones) {
  DenseMap<int, int> Map;
  for (int Key = 1; Key != 5000; ++Key) {
    Map[Key];
    Map.erase(Key - 46);
  }
  Map[0];
  EXPECT_EQ(Map.getNumBuckets(), 64U);
  Map[1];
  EXPECT_EQ(Map.getNumBuckets(), 128U);
}

TEST(DenseMap, ReadsItsArgumentsBeforeGrowing) {
  DenseMap<int, std::string> Map;
  Map[0] = "a text that is too long to lie within the string";
  for (int Key = 1; Key != 200; ++Key)
    Map.try_emplace(Key, Map.at(Key - 1));
  EXPECT_EQ(Map.at(199), Map.at(0));
}

TEST(DenseMap, CatchesStaleIterators) {
  DenseMap<int, int> Map;
  const auto First = Map.insert({1, 1}).first;
  Map[2];
  EXPECT_DEATH(*First, "invalid iterator access");
}

TEST(DenseMap, SpreadsKeysThatDifferOnlyInHighBits) {
  for (const int Shift : {0, 4, 26, 32, 54}) {
    std::set<uint64_t> Buckets;
    for (uint64_t Key = 0; Key != 1024; ++Key)
      Buckets.insert(scrambleBits(DenseMapInfo<uint64_t>::getHashValue(Key << Shift)) % 1024);
    // Chance alone would use 647.
    EXPECT_GT(Buckets.size(), 600U) << Shift;
  }
}

TEST(StringMap, BehavesLikeStdMap) {
  compareWithStdMap<StringMap<std::shared_ptr<int>>, std::string>([](Dice& Roll) {
    return Roll.text({"aq\0\xe9", 4}, 5);
  });
}

std::string keysInOrder(const StringSet& Set) {
  std::string Keys;
  for (const auto& [Key, Unused] : Set)
    Keys += Key;
  return Keys;
}

// A key of one character hashes to its code. Of 16 buckets, A, Q, a and q all ask for number 1 and
// go on to 2, 4 and 7; of 32, Q and q ask for number 17.
TEST(StringMap, IteratesInBucketOrder) {
  StringSet Set;
  for (const char* Key : {"q", "A", "a", "C", "Q"})
    Set.insert(Key);
  EXPECT_EQ(keysInOrder(Set), "qACaQ");

  Set.erase("A");
  Set.erase("a");
  Set.insert("a");
  EXPECT_EQ(keysInOrder(Set), "qaCQ");

  for (const char* Key : {"A", "H", "I", "J", "K", "L", "M", "N"})
    Set.insert(Key);
  EXPECT_EQ(keysInOrder(Set), "qaCAQHIJKLMN");
  const auto* Entry = &*Set.find("A");
  EXPECT_EQ(Set.insert("O").first->first, "O");
  EXPECT_EQ(keysInOrder(Set), "aACHIJKLMNOqQ");
  EXPECT_EQ(&*Set.find("A"), Entry);
}

TEST(Hashing, EveryByteAndTheLengthCount) {
  std::set<hash_code> Hashes;
  size_t NumInputs = 0;
  for (size_t Length = 0; Length != 200; ++Length) {
    for (size_t Changed = 0; Changed <= Length; ++Changed, ++NumInputs) {
      std::vector<char> Bytes(Length);
      if (Changed != Length)
        Bytes[Changed] = 'x';
      Hashes.insert(hash_combine_range(Bytes.begin(), Bytes.end()));
    }
  }
  EXPECT_EQ(Hashes.size(), NumInputs);
}

TEST(Hashing, CombiningValuesHashesTheirBytes) {
  const std::array<uint32_t, 17> Head{1, 2, 3};
  std::vector<uint32_t> Whole(Head.begin(), Head.end());
  Whole.push_back(7);
  EXPECT_EQ(hash_combine(Head, uint32_t(7)), hash_combine_range(Whole.begin(), Whole.end()));
}

struct Labelled : FoldingSetNode {
  std::string Label;
  uint64_t Number;

  void Profile(FoldingSetNodeID& ID) const {
    ID.AddString(Label);
    ID.AddInteger(Number);
  }
};

TEST(FoldingSet, FindsExactlyTheEqualNode) {
  Dice Roll;
  FoldingSet<Labelled> Set;
  std::deque<Labelled> Nodes;
  std::map<std::pair<std::string, uint64_t>, Labelled*> Model;
  for (int Step = 0; Step != 5000; ++Step) {
    const Labelled Wanted{{}, Roll.text({"\0\xff", 2}, 7), uint64_t(Roll.below(3)) << 31};
    FoldingSetNodeID ID;
    Wanted.Profile(ID);
    FoldingSetImpl::InsertPos Position;
    Labelled*& Expected = Model[{Wanted.Label, Wanted.Number}];
    ASSERT_EQ(Set.FindNodeOrInsertPos(ID, Position), Expected);
    if (!Expected)
      Set.InsertNode(Expected = &Nodes.emplace_back(Wanted), Position);
  }
  EXPECT_LE(Set.size(), 2 * Set.getNumBuckets());
}

TEST(BumpPtrAllocator, HandsOutAlignedBlocksThatDoNotOverlap) {
  Dice Roll;
  BumpPtrAllocator Allocator;
  StringSaver Saver(Allocator);
  std::vector<std::pair<const char*, std::string>> Saved;
  for (int Step = 0; Step != 2000; ++Step) {
    const size_t Size = 1 + Roll.below(Roll.oneIn(4) ? 5000 : 20);
    const size_t Alignment = size_t(1) << Roll.below(8);
    char* Block = static_cast<char*>(Allocator.Allocate(Size, Alignment));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(Block) % Alignment, 0U);
    std::fill_n(Block, Size, '#');
    const std::string Text = Roll.text("abc", 30);
    Saved.emplace_back(Saver.save(Text), Text);
  }
  for (const auto& [Copy, Text] : Saved)
    ASSERT_EQ(Copy, Text);
}

} // namespace
