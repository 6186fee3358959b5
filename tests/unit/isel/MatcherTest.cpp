// Matcher chains of shapes that no pattern gives.

#include "ISel/DAGISelMatcherOpt.h"
#include "vorn/Support/raw_ostream.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

TEST(Matcher, PatternPredicateSinksToTheFirstStepThatNeedsIt) {
  MatcherChain Chain = std::make_unique<EmitIntegerMatcher>(1, MVT::i32);
  pushFront(Chain, std::make_unique<MoveParentMatcher>());
  pushFront(Chain, std::make_unique<CheckIntegerMatcher>(-2));
  pushFront(Chain, std::make_unique<MoveChildMatcher>(0));
  pushFront(Chain, std::make_unique<CheckPatternPredicateMatcher>("isFast()"));
  pushFront(Chain, std::make_unique<RecordMatcher>("$x", 0));
  SinkPatternPredicates(Chain);

  std::string Text;
  raw_string_ostream Stream(Text);
  Chain->print(Stream, 0);
  EXPECT_EQ(Stream.str(), R"(Record
MoveChild 0
CheckInteger -2
MoveParent
CheckPatternPredicate isFast()
EmitInteger 1 VT=MVT::i32
)");
}

} // namespace
