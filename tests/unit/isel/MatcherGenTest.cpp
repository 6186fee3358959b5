// The list in which the matcher generator keeps the slots of named values.

#include "ISel/DAGISelMatcherGen.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A name seen again keeps its first slot, and only `assign` moves it; names that share a beginning
// are told apart, and so is the empty name.
TEST(SlotsByName, KeepsTheFirstSlotOfANameUnlessAssigned) {
  SlotsByName Slots;
  EXPECT_EQ(Slots.insert("a", 0), std::pair(0u, true));
  EXPECT_EQ(Slots.insert("ab", 1), std::pair(1u, true));
  EXPECT_EQ(Slots.insert("a", 2), std::pair(0u, false));
  EXPECT_EQ(Slots.insert("", 3), std::pair(3u, true));
  Slots.assign("ab", 4);
  Slots.assign("b", 5);

  const std::pair<const char*, std::optional<unsigned>> Expected[] = {
      {"a", 0}, {"ab", 4}, {"", 3}, {"b", 5}, {"abc", std::nullopt}, {"A", std::nullopt}};
  for (const auto& [Name, Slot] : Expected)
    EXPECT_EQ(Slots.find(Name), Slot) << Name;
}

} // namespace
