// Turns one pattern into a chain of matcher steps: first those that recognise its source, then
// those that build its result.

#pragma once

#include "ISel/DAGISelMatcher.h"
#include "Patterns/CodeGenDAGPatterns.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/Twine.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vorn {

/// The chain of a variant of the pattern, or null if it has no such variant. A source whose root is
/// a complex pattern has one variant for each of its root nodes; any other has just variant 0.
MatcherChain ConvertPatternToMatcher(const PatternToMatch& Pattern, unsigned Variant,
                                     const CodeGenDAGPatterns& CGP);

/// The slots of the values that a pattern names. A pattern names few values, so they are kept in a
/// list, which costs no table to set up and tear down for each pattern.
class SlotsByName {
public:
  std::optional<unsigned> find(StringRef Name) const;
  /// Gives the name the slot unless it has one. Returns the name's slot, and whether it is new.
  std::pair<unsigned, bool> insert(StringRef Name, unsigned Slot);
  /// Gives the name the slot, in place of any that it had.
  void assign(StringRef Name, unsigned Slot);

private:
  SmallVector<std::pair<std::string, unsigned>, 4> Entries;
};

/// Builds one chain. It counts slots just as the interpreter will fill them, so that later steps
/// can name the values of earlier ones.
class MatcherGen {
public:
  MatcherGen(const PatternToMatch& Pattern, const CodeGenDAGPatterns& CGP);

  /// The steps that match the source in the variant, then those that build the result. The slots
  /// are counted from the first step, so a generator builds only one chain.
  MatcherChain buildChain(unsigned Variant) &&;

private:
  void EmitMatcherCode(unsigned Variant);
  void EmitResultCode();

  using SlotList = SmallVectorImpl<unsigned>;

  template <typename Step, typename... Arguments>
  void appendMatcher(Arguments&&... Args) {
    *ChainEnd = std::make_unique<Step>(std::forward<Arguments>(Args)...);
    ChainEnd = &(*ChainEnd)->Next;
  }

  /// Appends a step that creates one value, and adds its slot to `Slots`.
  template <typename Step, typename... Arguments>
  void appendValue(SlotList& Slots, Arguments&&... Args) {
    appendMatcher<Step>(std::forward<Arguments>(Args)...);
    Slots.push_back(NextRecordedOperandNo++);
  }

  [[noreturn]] void fail(const Twine& Message) const;
  MVT::SimpleValueType getConcreteType(const TreePatternNode* N, unsigned ResNo) const;
  unsigned getNumValues(const TreePatternNode* N) const;

  // Matching the source.
  void inferPossibleTypes();
  SmallVector<unsigned, 2> findTypesToCheck(const TreePatternNode* N, TreePatternNode* NodeNoTypes);
  void EmitMatchCode(const TreePatternNode* N, TreePatternNode* NodeNoTypes);
  void EmitLeafMatchCode(const TreePatternNode* N);
  [[noreturn]] void reportUnknownLeaf(const TreePatternNode* N) const;
  void emitOperatorChecks(const TreePatternNode* N, TreePatternNode* NodeNoTypes);
  void appendChildChecks(const TreePatternNode* Child, TreePatternNode* ChildNoTypes,
                         unsigned OperandNo);
  bool appendMaskCheck(const TreePatternNode* N);
  void appendChainAndGlueSteps(const TreePatternNode* N, const SDNodeInfo& Info);
  bool needsFoldingCheck(const TreePatternNode* N) const;
  void recordComplexOperator(const TreePatternNode* N);
  void appendComplexPatternCheck(const TreePatternNode* N, unsigned Slot);
  unsigned recordNode(std::string WhatFor);
  bool recordUniqueNode(const std::string& Name);

  // Building the result.
  void EmitResultOperand(const TreePatternNode* N, SlotList& ResultOps);
  void appendNamedOperand(const TreePatternNode* N, SlotList& ResultOps);
  unsigned getNamedArgumentSlot(StringRef Name) const;
  void appendLeafOperand(const TreePatternNode* N, SlotList& ResultOps);
  void appendEnumerator(const Record* Def, StringRef Suffix, unsigned Value, SlotList& ResultOps);
  void EmitResultSDNodeXFormAsOperand(const TreePatternNode* N, SlotList& ResultOps);
  void EmitResultInstructionAsOperand(const TreePatternNode* N, SlotList& OutputOps);
  void appendInstructionOperands(const TreePatternNode* N, MachineNode& Node);
  void completeRootNode(MachineNode& Node);
  bool needsChain(const TreePatternNode* N, const CodeGenInstruction& II) const;
  bool needsMemRefs(const TreePatternNode* N, const CodeGenInstruction& II) const;
  SmallVector<const Record*, 2> getExtraResultRegisters() const;

  const PatternToMatch& Pattern;
  const CodeGenDAGPatterns& CGP;
  const TreePatternNode* const Source;
  const TreePatternNode* const Result;
  /// Those of all nodes of the source, which the result asks for several times. Gathered in one
  /// walk, they save 15 M instructions of the DAG selector on the large benchmark target.
  const unsigned SourceProperties;
  bool sourceHas(SDNP Property) const { return SourceProperties & (1u << Property); }

  /// A copy of the source with only those types that follow from the checks made so far. Where it
  /// differs from the source, the selector must test the type.
  TreePatternNodePool UntypedNodes;
  TreePattern UntypedSource;

  /// The slot of each recorded name, and the first slot of each name that a complex pattern fills.
  SlotsByName NamedSlots;
  SlotsByName ComplexOperandSlots;
  unsigned NextRecordedOperandNo = 0;

  /// The matched nodes that have a chain, and those below the root that produce glue.
  SmallVector<unsigned, 2> InputChainSlots;
  SmallVector<unsigned, 2> GlueOutputSlots;

  /// Complex patterns are costly, so they run last, on nodes that were recorded for them.
  SmallVector<std::pair<const TreePatternNode*, unsigned>, 2> PendingComplexPatterns;

  /// The physical registers of the source, with the slots of the values that go into them.
  SmallVector<std::pair<const Record*, unsigned>, 2> PhysRegInputSlots;

  MatcherChain FirstMatcher;
  MatcherChain* ChainEnd = &FirstMatcher;
};

} // namespace vorn
