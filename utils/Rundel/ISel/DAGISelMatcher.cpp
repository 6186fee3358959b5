// Editing chains of matcher steps, and the relations between steps that the optimiser relies on.

#include "ISel/DAGISelMatcher.h"

#include <cassert>
#include <iterator>

namespace vorn {
namespace {

constexpr StringRef KindNames[] = {
    "Scope",
    "RecordNode",
    "RecordChild",
    "RecordMemRef",
    "CaptureGlueInput",
    "MoveChild",
    "MoveParent",
    "CheckSame",
    "CheckChildSame",
    "CheckPatternPredicate",
    "CheckPredicate",
    "CheckOpcode",
    "SwitchOpcode",
    "CheckType",
    "SwitchType",
    "CheckChildType",
    "CheckInteger",
    "CheckChildInteger",
    "CheckCondCode",
    "CheckValueType",
    "CheckComplexPat",
    "CheckAndImm",
    "CheckOrImm",
    "CheckFoldableChainNode",
    "EmitInteger",
    "EmitStringInteger",
    "EmitRegister",
    "EmitConvertToTarget",
    "EmitMergeInputChains",
    "EmitCopyToReg",
    "EmitNode",
    "EmitNodeXForm",
    "MarkGlueResults",
    "CompleteMatch",
    "MorphNodeTo",
};
static_assert(std::size(KindNames) == Matcher::MorphNodeTo + 1);

bool isScalarInteger(MVT Type) { return Type.isInteger() && !Type.isVector(); }

/// Whether no value has both types. The pointer type may turn out to be any scalar integer.
bool typesContradict(MVT::SimpleValueType A, MVT::SimpleValueType B) {
  return A != B && !(A == MVT::iPTR && isScalarInteger(B)) &&
         !(B == MVT::iPTR && isScalarInteger(A));
}

bool opcodeContradictsType(const SDNodeInfo& Opcode, const CheckTypeMatcher& Check) {
  if (Check.ResNo >= Opcode.getNumResults())
    return true;
  const MVT::SimpleValueType Known = Opcode.getKnownType(Check.ResNo);
  return Known != MVT::Other && typesContradict(Known, Check.Type);
}

} // namespace

// A chain can be far longer than the stack is deep, so its steps must not destroy each other.
Matcher::~Matcher() {
  while (Next)
    popFront(Next);
}

bool Matcher::isSimplePredicate() const {
  return Kind >= CheckSame && Kind <= CheckFoldableChainNode && Kind != SwitchOpcode &&
         Kind != SwitchType && Kind != CheckComplexPat;
}

// The code of a node predicate may count on the pattern's predicate.
bool Matcher::isSafeToReorderWithPatternPredicate() const {
  return isMoveOrRecord() || (isSimplePredicate() && Kind != CheckPredicate);
}

bool Matcher::canMoveBefore(const Matcher* Other) const {
  for (; Other != this; Other = Other->getNext()) {
    assert(Other && "Other didn't come before 'this'?");
    if (!isSimplePredicate() || !(Other->isSimplePredicate() || Other->isRecord()))
      return false;
  }
  return true;
}

bool Matcher::isContradictoryImpl(const Matcher* M) const {
  if (Kind == CheckOpcode && M->Kind == CheckType)
    return opcodeContradictsType(cast<CheckOpcodeMatcher>(this)->Opcode,
                                 *cast<CheckTypeMatcher>(M));
  if (Kind != M->Kind)
    return false;

  switch (Kind) {
    case CheckOpcode:
    case CheckInteger:
    case CheckValueType:
      return !isEqualImpl(M);
    case CheckType:
      return typesContradict(cast<CheckTypeMatcher>(this)->Type, cast<CheckTypeMatcher>(M)->Type);
    case CheckChildType: {
      const auto* Own = cast<CheckChildTypeMatcher>(this);
      const auto* Other = cast<CheckChildTypeMatcher>(M);
      return Own->ChildNo == Other->ChildNo && typesContradict(Own->Type, Other->Type);
    }
    case CheckChildInteger: {
      const auto* Own = cast<CheckChildIntegerMatcher>(this);
      const auto* Other = cast<CheckChildIntegerMatcher>(M);
      return Own->ChildNo == Other->ChildNo && Own->Value != Other->Value;
    }
    default:
      return false;
  }
}

StringRef getKindName(Matcher::MatcherKind Kind) { return KindNames[Kind]; }

MatcherChain popFront(MatcherChain& Chain) {
  MatcherChain Step = std::move(Chain);
  Chain = std::move(Step->Next);
  return Step;
}

void pushFront(MatcherChain& Chain, MatcherChain Step) {
  assert(!Step->Next && "The step still belongs to a chain");
  Step->Next = std::move(Chain);
  Chain = std::move(Step);
}

MatcherChain unlinkNode(MatcherChain& Chain, const Matcher* Step) {
  for (MatcherChain* Link = &Chain; *Link; Link = &(*Link)->Next)
    if (Link->get() == Step)
      return popFront(*Link);
  return nullptr;
}

} // namespace vorn
