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

// A node predicate may rely on what the pattern predicate guarantees, and no step that builds the
// result may run before it.
TEST(Matcher, PatternPredicateStaysBeforeNodePredicatesAndResults) {
  struct Case {
    MatcherChain Step;
    bool Passes;
  };
  Case Cases[] = {
      {std::make_unique<CheckTypeMatcher>(MVT::i32, 0), true},
      {std::make_unique<CheckFoldableChainNodeMatcher>(), true},
      {std::make_unique<CaptureGlueInputMatcher>(), true},
      {std::make_unique<RecordMemRefMatcher>(), true},
      {std::make_unique<CheckPredicateMatcher>(TreePredicateFn(nullptr)), false},
      {std::make_unique<EmitConvertToTargetMatcher>(0), false},
  };
  for (Case& C : Cases) {
    const Matcher::MatcherKind Kind = C.Step->getKind();
    MatcherChain Chain = std::make_unique<EmitIntegerMatcher>(1, MVT::i32);
    pushFront(Chain, std::move(C.Step));
    pushFront(Chain, std::make_unique<CheckPatternPredicateMatcher>("isFast()"));
    SinkPatternPredicates(Chain);

    const Matcher* Second = Chain->getNext();
    EXPECT_EQ(Chain->getKind(), C.Passes ? Kind : Matcher::CheckPatternPredicate)
        << getKindName(Kind).str();
    EXPECT_EQ(Second->getKind(), C.Passes ? Matcher::CheckPatternPredicate : Kind)
        << getKindName(Kind).str();
  }
}

// A scope may be printed while one of its branches has been taken out.
TEST(Matcher, AMissingBranchIsPrinted) {
  std::vector<MatcherChain> Branches;
  Branches.emplace_back();
  Branches.push_back(std::make_unique<MoveParentMatcher>());
  const ScopeMatcher Scope(std::move(Branches));

  std::string Text;
  raw_string_ostream Stream(Text);
  Scope.print(Stream, 2);
  EXPECT_EQ(Stream.str(), "  Scope\n   NULL POINTER\n    MoveParent\n");
}

} // namespace
