// The optimisations within one chain: combining steps, and ordering them so that chains look alike.

#include "ISel/DAGISelMatcherOpt.h"

#include "Patterns/CodeGenDAGPatterns.h"

#include <algorithm>
#include <ranges>

namespace vorn {
namespace {

// For how many children the table has each combined opcode.
constexpr unsigned NumRecordChildOpcodes = 8;
constexpr unsigned NumChildTypeOpcodes = 8;
constexpr unsigned NumChildSameOpcodes = 4;
constexpr unsigned NumChildIntegerOpcodes = 5;

/// The step that does to a child what `Step` does to the current node; null if there is none.
MatcherChain makeChildStep(const Matcher* Step, unsigned ChildNo) {
  if (const auto* Recording = dyn_cast<RecordMatcher>(Step);
      Recording && ChildNo < NumRecordChildOpcodes)
    return std::make_unique<RecordChildMatcher>(ChildNo, Recording->WhatFor, Recording->ResultNo);
  if (const auto* Check = dyn_cast<CheckTypeMatcher>(Step);
      Check && Check->ResNo == 0 && ChildNo < NumChildTypeOpcodes)
    return std::make_unique<CheckChildTypeMatcher>(ChildNo, Check->Type);
  if (const auto* Check = dyn_cast<CheckSameMatcher>(Step); Check && ChildNo < NumChildSameOpcodes)
    return std::make_unique<CheckChildSameMatcher>(ChildNo, Check->MatchNumber);
  if (const auto* Check = dyn_cast<CheckIntegerMatcher>(Step);
      Check && ChildNo < NumChildIntegerOpcodes)
    return std::make_unique<CheckChildIntegerMatcher>(ChildNo, Check->Value);
  return nullptr;
}

void swapFirstSteps(MatcherChain& Chain) { pushFront(Chain, popFront(Chain->Next)); }

/// Does the step after a move from the parent, or drops a move after which nothing is done.
bool contractMove(MatcherChain& Chain) {
  auto* Move = dyn_cast<MoveChildMatcher>(Chain.get());
  if (!Move)
    return false;
  if (MatcherChain ChildStep = makeChildStep(Move->getNext(), Move->ChildNo)) {
    popFront(Move->Next);
    pushFront(Chain, std::move(ChildStep));
    return true;
  }
  if (!isa<MoveParentMatcher>(Move->getNext()))
    return false;
  popFront(Chain);
  popFront(Chain);
  return true;
}

/// Whether the new node offers all that the users of the matched node may read, in the same order.
bool canMorph(const EmitNodeMatcher& Emit, const CompleteMatchMatcher& Complete,
              const CodeGenDAGPatterns& CGP) {
  const unsigned NumResults = Complete.Results.size();
  const auto InOrder = std::views::iota(Emit.FirstResultSlot, Emit.FirstResultSlot + NumResults);
  const TreePatternNode* Root = Complete.Pattern.getSrcPattern();
  return std::ranges::equal(Complete.Results, InOrder) &&
         (Emit.Node.HasChain || !Root->NodeHasProperty(SDNPHasChain, CGP)) &&
         (Emit.Node.HasOutGlue || !Root->NodeHasProperty(SDNPOutGlue, CGP));
}

/// Reuses the matched node for the last node of the result, once nothing stands between the
/// creation of that and the end of the match.
bool contractCompletion(MatcherChain& Chain, const CodeGenDAGPatterns& CGP) {
  const auto* Emit = dyn_cast<EmitNodeMatcher>(Chain.get());
  if (!Emit)
    return false;
  const Matcher* Next = Emit->getNext();
  if (isa<MarkGlueResultsMatcher>(Next) && isa<CompleteMatchMatcher>(Next->getNext())) {
    swapFirstSteps(Chain);
    return true;
  }
  const auto* Complete = dyn_cast<CompleteMatchMatcher>(Next);
  if (!Complete || !canMorph(*Emit, *Complete, CGP))
    return false;
  Chain = std::make_unique<MorphNodeToMatcher>(Emit->Node, Complete->Pattern);
  return true;
}

/// Opcodes tell most patterns apart, and can be switched over, so they are checked first.
bool hoistOpcodeCheck(MatcherChain& Chain) {
  if (!isa<CheckTypeMatcher, CheckChildTypeMatcher, RecordMatcher>(Chain.get()) ||
      !isa<CheckOpcodeMatcher>(Chain->getNext()))
    return false;
  swapFirstSteps(Chain);
  return true;
}

/// Combines steps on the way to the end of the chain and hoists opcode checks on the way back.
/// Every change is followed by another look at the chain from that place on.
void ContractNodes(MatcherChain& Chain, const CodeGenDAGPatterns& CGP) {
  SmallVector<MatcherChain*, 32> Passed;
  MatcherChain* Link = &Chain;
  while (true) {
    while (*Link) {
      if (contractMove(*Link) || contractCompletion(*Link, CGP))
        continue;
      Passed.push_back(Link);
      Link = &(*Link)->Next;
    }
    do {
      if (Passed.empty())
        return;
      Link = Passed.back();
      Passed.pop_back();
    } while (!hoistOpcodeCheck(*Link));
  }
}

} // namespace

void SinkPatternPredicates(MatcherChain& Chain) {
  MatcherChain* Link = &Chain;
  while (*Link && !isa<CheckPatternPredicateMatcher>(Link->get()))
    Link = &(*Link)->Next;
  if (!*Link)
    return;

  MatcherChain Check = popFront(*Link);
  while ((*Link)->isSafeToReorderWithPatternPredicate())
    Link = &(*Link)->Next;
  pushFront(*Link, std::move(Check));
}

MatcherChain OptimizeMatcher(std::vector<MatcherChain> Chains, const CodeGenDAGPatterns& CGP) {
  for (MatcherChain& Chain : Chains) {
    ContractNodes(Chain, CGP);
    SinkPatternPredicates(Chain);
  }
  return FactorNodes(std::move(Chains));
}

} // namespace vorn
