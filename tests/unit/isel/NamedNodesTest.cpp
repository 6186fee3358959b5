// The named nodes of a pattern are visited in the order of a string map filled alike, which
// decides the error that a pattern reports first.

#include "Patterns/NamedNodes.h"
#include "Patterns/TreePatternNode.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/Rundel/Record.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Visit = std::vector<std::pair<std::string, std::vector<const TreePatternNode*>>>;

Visit visitGroups(const NamedNodes& Groups) {
  Visit Order;
  Groups.forEach([&](const NamedNodes::Group& Group) {
    Order.emplace_back(Group.Name.str(),
                       std::vector<const TreePatternNode*>(Group.Nodes.begin(), Group.Nodes.end()));
    return true;
  });
  return Order;
}

Visit visitMap(const StringMap<SmallVector<TreePatternNode*, 1>>& Map) {
  Visit Order;
  for (const auto& [Name, Nodes] : Map)
    Order.emplace_back(Name.str(), std::vector<const TreePatternNode*>(Nodes.begin(), Nodes.end()));
  return Order;
}

// Few letters make names that repeat and collide, and with `A` some share their whole hash ("ab"
// and "bA"); up to 60 of them make the table grow twice.
TEST(NamedNodes, VisitsAndFindsAsAStringMapFilledAlike) {
  std::mt19937 Dice(25);
  std::deque<TreePatternNode> Nodes;
  for (int Draw = 0; Draw != 300; ++Draw) {
    const unsigned Count = 1 + Dice() % 60;
    NamedNodes Groups;
    StringMap<SmallVector<TreePatternNode*, 1>> Map;
    std::vector<std::string> Names;
    for (unsigned I = 0; I != Count; ++I) {
      std::string Name(1 + Dice() % 3, ' ');
      for (char& C : Name)
        C = "abcdefgA"[Dice() % 8];
      Names.push_back(Name);
    }
    for (const std::string& Name : Names) {
      TreePatternNode* N = &Nodes.emplace_back(IntInit::get(Draw), RecordRoles());
      N->setName(Name);
      Groups.add(N->getName(), N);
      Map[Name].push_back(N);
    }

    ASSERT_EQ(visitGroups(Groups), visitMap(Map)) << "draw " << Draw;
    for (const std::string Name : {"a", "gg", "abc", "ab", "bA", "x", ""}) {
      const NamedNodes::Group* Found = Groups.find(Name);
      ASSERT_EQ(Found != nullptr, Map.contains(Name)) << Name;
      if (Found) {
        EXPECT_EQ(Found->Nodes.front(), Map.find(Name)->second.front());
      }
    }
  }
}

TEST(NamedNodes, StopsWhenTheVisitorSaysSo) {
  std::deque<TreePatternNode> Nodes;
  NamedNodes Groups;
  for (const char* Name : {"a", "b", "c"}) {
    TreePatternNode* N = &Nodes.emplace_back(IntInit::get(0), RecordRoles());
    N->setName(Name);
    Groups.add(N->getName(), N);
  }
  unsigned Visited = 0;
  Groups.forEach([&](const NamedNodes::Group&) { return ++Visited < 2; });
  EXPECT_EQ(Visited, 2u);
  EXPECT_TRUE(NamedNodes().empty());
  EXPECT_EQ(NamedNodes().find("a"), nullptr);
}

} // namespace
