// The steps that recognise the source of a pattern and record its values.

#include "ISel/DAGISelMatcherGen.h"

#include "Patterns/PatternErrors.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <bit>

namespace vorn {
namespace {

/// Far more than an instruction can take, and few enough to be listed one by one.
constexpr unsigned MaxComplexOperands = 65535;

int64_t getIntegerValue(const TreePatternNode* Leaf) {
  return cast<IntInit>(Leaf->getLeafValue())->getValue();
}

/// Whether the leaf stands for any value at all, as long as it has the right type.
bool matchesAnyValue(const TreePatternNode* Leaf) {
  if (isa<UnsetInit>(Leaf->getLeafValue()) || Leaf->is(Role::ValueType))
    return Leaf->hasName();
  return Leaf->is(Role::RegisterClass, Role::RegisterOperand, Role::PointerLikeRegClass,
                  Role::SubRegIndex) ||
         Leaf->isLeafNamed("srcvalue");
}

} // namespace

std::optional<unsigned> SlotsByName::find(StringRef Name) const {
  for (const auto& [Known, Slot] : Entries)
    if (Known == Name)
      return Slot;
  return std::nullopt;
}

std::pair<unsigned, bool> SlotsByName::insert(StringRef Name, unsigned Slot) {
  if (const std::optional<unsigned> Known = find(Name))
    return {*Known, false};
  Entries.emplace_back(std::string(Name), Slot);
  return {Slot, true};
}

void SlotsByName::assign(StringRef Name, unsigned Slot) {
  for (auto& [Known, Own] : Entries) {
    if (Known == Name) {
      Own = Slot;
      return;
    }
  }
  Entries.emplace_back(std::string(Name), Slot);
}

MatcherChain ConvertPatternToMatcher(const PatternToMatch& Pattern, unsigned Variant,
                                     const CodeGenDAGPatterns& CGP) {
  const ComplexPattern* Root = Pattern.getSrcPattern()->getComplexPatternInfo(CGP);
  if (Variant >= (Root ? Root->getRootNodes().size() : 1))
    return nullptr;

  return MatcherGen(Pattern, CGP).buildChain(Variant);
}

MatcherGen::MatcherGen(const PatternToMatch& Pattern, const CodeGenDAGPatterns& CGP)
    : Pattern(Pattern),
      CGP(CGP),
      Source(Pattern.getSrcPattern()),
      Result(Pattern.getDstPattern()),
      SourceProperties(Source->getTreeProperties(CGP)),
      UntypedSource(Pattern.getSrcRecord(), Source->clone(UntypedNodes), /*IsInput=*/true, CGP) {
  UntypedSource.getOnlyTree()->RemoveAllTypes();
  inferPossibleTypes();
}

MatcherChain MatcherGen::buildChain(unsigned Variant) && {
  EmitMatcherCode(Variant);
  EmitResultCode();
  return std::move(FirstMatcher);
}

void MatcherGen::fail(const Twine& Message) const {
  reportFatalPatternError(Pattern.getSrcRecord(), Message);
}

MVT::SimpleValueType MatcherGen::getConcreteType(const TreePatternNode* N, unsigned ResNo) const {
  if (!N->hasTypeSet(ResNo))
    fail("Could not infer all types in pattern!");
  return N->getType(ResNo);
}

/// The number of slots that a named node stands for.
unsigned MatcherGen::getNumValues(const TreePatternNode* N) const {
  const unsigned Count = N->getNumMIResults(CGP);
  if (N->is(Role::ComplexPattern) && Count > MaxComplexOperands)
    fail("Complex pattern '" + N->getRecord()->getName() + "' must have 0 to " +
         Twine(MaxComplexOperands) + " operands!");
  return Count;
}

void MatcherGen::EmitMatcherCode(unsigned Variant) {
  if (const ComplexPattern* Root = Source->getComplexPatternInfo(CGP))
    appendMatcher<CheckOpcodeMatcher>(CGP.getSDNodeInfo(Root->getRootNodes()[Variant]));
  EmitMatchCode(Source, UntypedSource.getOnlyTree());

  if (const std::string& Condition = CGP.getPredicateCheck(Pattern); !Condition.empty())
    appendMatcher<CheckPatternPredicateMatcher>(Condition);
  for (const auto& [N, Slot] : PendingComplexPatterns)
    appendComplexPatternCheck(N, Slot);
}

void MatcherGen::inferPossibleTypes() {
  while (UntypedSource.getOnlyTree()->ApplyTypeConstraints(UntypedSource, /*NotRegisters=*/true))
    continue;
}

/// The results of `N` whose types are still open. From here on they count as checked, and so do
/// all the types that they imply.
SmallVector<unsigned, 2> MatcherGen::findTypesToCheck(const TreePatternNode* N,
                                                      TreePatternNode* NodeNoTypes) {
  SmallVector<unsigned, 2> Results;
  for (unsigned ResNo = 0; ResNo != N->getNumTypes(); ++ResNo) {
    if (NodeNoTypes->getExtType(ResNo) == N->getExtType(ResNo))
      continue;
    NodeNoTypes->setType(ResNo, N->getExtType(ResNo));
    inferPossibleTypes();
    Results.push_back(ResNo);
  }
  return Results;
}

/// `NodeNoTypes` is the counterpart of `N` in the untyped source.
void MatcherGen::EmitMatchCode(const TreePatternNode* N, TreePatternNode* NodeNoTypes) {
  const SmallVector<unsigned, 2> TypesToCheck = findTypesToCheck(N, NodeNoTypes);
  if (N->hasName() && !recordUniqueNode(N->getName()))
    return;

  if (N->isLeaf())
    EmitLeafMatchCode(N);
  else
    emitOperatorChecks(N, NodeNoTypes);

  for (const TreePredicateFn& Predicate : N->getPredicateFns())
    appendMatcher<CheckPredicateMatcher>(Predicate);
  for (const unsigned ResNo : TypesToCheck)
    appendMatcher<CheckTypeMatcher>(getConcreteType(N, ResNo), ResNo);
}

void MatcherGen::EmitLeafMatchCode(const TreePatternNode* N) {
  if (matchesAnyValue(N))
    return;

  const Record* Def = N->getRecord();
  if (N->isIntegerLeaf()) {
    // An opcode check at the root lets the pattern join the switch over all opcodes.
    if (N == Source)
      appendMatcher<CheckOpcodeMatcher>(CGP.getSDNodeInfo(CGP.getSDNodeNamed("imm")));
    appendMatcher<CheckIntegerMatcher>(getIntegerValue(N));
  } else if (N->is(Role::ValueType)) {
    appendMatcher<CheckValueTypeMatcher>(Def->getName(), Def);
  } else if (N->is(Role::Register)) {
    PhysRegInputSlots.emplace_back(Def, recordNode("physreg input " + Def->getName()));
  } else if (N->is(Role::CondCode)) {
    appendMatcher<CheckCondCodeMatcher>(Def->getName(), Def);
  } else if (N->is(Role::ComplexPattern)) {
    if (!N->hasName())
      PrintFatalError("We expect complex pattern uses to have names: " + N->getAsString());
    PendingComplexPatterns.emplace_back(N, getNamedArgumentSlot(N->getName()));
  } else {
    reportUnknownLeaf(N);
  }
}

void MatcherGen::reportUnknownLeaf(const TreePatternNode* N) const {
  errs() << "Unknown leaf kind: " << *N << '\n';
  fail("Cannot match a leaf of this kind!");
}

void MatcherGen::emitOperatorChecks(const TreePatternNode* N, TreePatternNode* NodeNoTypes) {
  if (N->is(Role::ComplexPattern))
    return recordComplexOperator(N);
  if (appendMaskCheck(N))
    return appendChildChecks(N->getChild(0), NodeNoTypes->getChild(0), 0);

  const SDNodeInfo& Info = CGP.getSDNodeInfo(*N);
  appendMatcher<CheckOpcodeMatcher>(Info);
  if (Info.hasProperty(SDNPMemOperand))
    appendMatcher<RecordMemRefMatcher>();
  appendChainAndGlueSteps(N, Info);

  // The chain is the first operand in the compiler's graph, but patterns do not show it.
  const unsigned FirstOperand = Info.hasProperty(SDNPHasChain) ? 1 : 0;
  for (unsigned I = 0; I != N->getNumChildren(); ++I)
    appendChildChecks(N->getChild(I), NodeNoTypes->getChild(I), FirstOperand + I);
}

void MatcherGen::appendChildChecks(const TreePatternNode* Child, TreePatternNode* ChildNoTypes,
                                   unsigned OperandNo) {
  appendMatcher<MoveChildMatcher>(OperandNo);
  EmitMatchCode(Child, ChildNoTypes);
  appendMatcher<MoveParentMatcher>();
}

/// The compiler drops those bits from the constant of an "and" or "or" that it knows not to matter,
/// so a mask of several bits needs a check of its own. Returns whether `N` got one.
bool MatcherGen::appendMaskCheck(const TreePatternNode* N) {
  const bool IsAnd = N->isOperatorNamed("and");
  if ((!IsAnd && !N->isOperatorNamed("or")) || N->getNumChildren() < 2)
    return false;
  const TreePatternNode* Mask = N->getChild(1);
  if (!Mask->isIntegerLeaf() || !N->getPredicateFns().empty() || !Mask->getPredicateFns().empty())
    return false;
  const int64_t Value = getIntegerValue(Mask);
  if (std::has_single_bit(static_cast<uint32_t>(Value)))
    return false;

  if (N == Source)
    appendMatcher<CheckOpcodeMatcher>(CGP.getSDNodeInfo(*N));
  if (IsAnd)
    appendMatcher<CheckAndImmMatcher>(Value);
  else
    appendMatcher<CheckOrImmMatcher>(Value);
  return true;
}

void MatcherGen::appendChainAndGlueSteps(const TreePatternNode* N, const SDNodeInfo& Info) {
  const std::string& Name = N->getOperator()->getName();
  if (Info.hasProperty(SDNPHasChain)) {
    InputChainSlots.push_back(recordNode("'" + Name + "' chained node"));
    if (N != Source && needsFoldingCheck(N))
      appendMatcher<CheckFoldableChainNodeMatcher>();
  }
  if (Info.hasProperty(SDNPOutGlue) && N != Source)
    GlueOutputSlots.push_back(recordNode("'" + Name + "' glue output node"));
  if (Info.hasProperty(SDNPInGlue) || Info.hasProperty(SDNPOptInGlue))
    appendMatcher<CaptureGlueInputMatcher>();
}

/// Folding a chained node into the root makes a cycle if the root also reaches it by another way.
/// There is no other way if the node is the root's only input.
bool MatcherGen::needsFoldingCheck(const TreePatternNode* N) const {
  const ArrayRef<TreePatternNode*> RootChildren = Source->getChildren();
  if (std::ranges::find(RootChildren, N) == RootChildren.end() ||
      CGP.isIntrinsicNode(Source->getOperator()))
    return true;
  const SDNodeInfo& Root = CGP.getSDNodeInfo(*Source);
  return Root.getNumOperands() > 1 || Root.hasProperty(SDNPHasChain) ||
         Root.hasProperty(SDNPInGlue) || Root.hasProperty(SDNPOptInGlue);
}

/// Two uses of a complex pattern with the same operands must match the same node, so the operands
/// make up the name under which it is recorded.
void MatcherGen::recordComplexOperator(const TreePatternNode* N) {
  std::string Name = N->getOperator()->getName();
  for (const TreePatternNode* Child : N->getChildren())
    Name += ':' + Child->getName();
  if (recordUniqueNode(Name))
    PendingComplexPatterns.emplace_back(N, NextRecordedOperandNo - 1);
}

void MatcherGen::appendComplexPatternCheck(const TreePatternNode* N, unsigned Slot) {
  if (N->isLeaf())
    ComplexOperandSlots.assign(N->getName(), NextRecordedOperandNo);
  unsigned OperandSlot = NextRecordedOperandNo;
  for (const TreePatternNode* Child : N->getChildren()) {
    ComplexOperandSlots.assign(Child->getName(), OperandSlot);
    OperandSlot += getNumValues(Child);
  }

  const ComplexPattern& Complex = *N->getComplexPatternInfo(CGP);
  appendMatcher<CheckComplexPatMatcher>(Complex, Slot, N->getName(), NextRecordedOperandNo);
  NextRecordedOperandNo += getNumValues(N);
  if (Complex.hasProperty(SDNPHasChain))
    InputChainSlots.push_back(NextRecordedOperandNo++);
}

/// Records the current node and returns its slot.
unsigned MatcherGen::recordNode(std::string WhatFor) {
  appendMatcher<RecordMatcher>(std::move(WhatFor), NextRecordedOperandNo);
  return NextRecordedOperandNo++;
}

/// Records the current node if the name is new, and returns whether it is. If not, checks that the
/// node is the one that was recorded.
bool MatcherGen::recordUniqueNode(const std::string& Name) {
  const auto [Slot, IsNew] = NamedSlots.insert(Name, NextRecordedOperandNo);
  if (IsNew)
    recordNode('$' + Name);
  else
    appendMatcher<CheckSameMatcher>(Slot);
  return IsNew;
}

} // namespace vorn
