// The intermediate form of the DAG selector: a tree of steps for the consumer's table interpreter.
//
// The interpreter has a current node, at first the one being selected, and a list of recorded
// values, whose positions are called slots. A failed check abandons its chain of steps, and the
// enclosing scope goes on with the next alternative.

#pragma once

#include "Patterns/SDNodeInfo.h"
#include "Patterns/TreePredicateFn.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/CodeGen/MachineValueType.h"
#include "vorn/Support/Casting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorn {

class CodeGenInstruction;
class CodeGenRegister;
class ComplexPattern;
class Matcher;
class PatternToMatch;
class Record;
class raw_ostream;

/// Owns a step and all that follow it.
using MatcherChain = std::unique_ptr<Matcher>;

/// One step. It refers into the pattern database, which must outlive it.
class Matcher {
public:
  /// The order is that of the histogram in the generated file. The tests below rely on it too.
  enum MatcherKind {
    Scope,
    RecordNode,
    RecordChild,
    RecordMemRef,
    CaptureGlueInput,
    MoveChild,
    MoveParent,
    CheckSame,
    CheckChildSame,
    CheckPatternPredicate,
    CheckPredicate,
    CheckOpcode,
    SwitchOpcode,
    CheckType,
    SwitchType,
    CheckChildType,
    CheckInteger,
    CheckChildInteger,
    CheckCondCode,
    CheckValueType,
    CheckComplexPat,
    CheckAndImm,
    CheckOrImm,
    CheckFoldableChainNode,
    EmitInteger,
    EmitStringInteger,
    EmitRegister,
    EmitConvertToTarget,
    EmitMergeInputChains,
    EmitCopyToReg,
    EmitNode,
    EmitNodeXForm,
    MarkGlueResults,
    CompleteMatch,
    MorphNodeTo,
  };

  virtual ~Matcher();

  MatcherKind getKind() const { return Kind; }
  Matcher* getNext() const { return Next.get(); }

  /// The chains below a scope or a switch, in order; none for any other step.
  virtual ArrayRef<MatcherChain> getBranches() const { return {}; }

  /// Whether this is a check that changes nothing in the interpreter.
  bool isSimplePredicate() const;
  bool isRecord() const { return Kind == RecordNode || Kind == RecordChild; }
  /// Whether the step only moves about or takes note of something.
  bool isMoveOrRecord() const { return Kind >= RecordNode && Kind <= MoveParent; }
  /// Whether the step builds the result, after all checks have passed.
  bool isResultStep() const { return Kind >= EmitInteger; }

  /// Whether the check of a pattern predicate may move from before this step to after it.
  bool isSafeToReorderWithPatternPredicate() const;

  /// Whether both steps do the same, whatever follows them.
  bool isEqual(const Matcher* M) const { return Kind == M->Kind && isEqualImpl(M); }

  /// Whether both steps are checks that cannot both succeed at the same place.
  bool isContradictory(const Matcher* M) const {
    return Kind < M->Kind ? isContradictoryImpl(M) : M->isContradictoryImpl(this);
  }

  /// Whether this step may move up to stand right before `Other`, from which the chain leads here.
  bool canMoveBefore(const Matcher* Other) const;

  /// Prints the chain that starts here, for debugging.
  void print(raw_ostream& OS, unsigned Indent) const;
  void printOne(raw_ostream& OS) const { printImpl(OS, 0); }

  /// Null at the end of a chain.
  MatcherChain Next;

protected:
  explicit Matcher(MatcherKind Kind) : Kind(Kind) {}

private:
  /// `M` is of the same kind.
  virtual bool isEqualImpl(const Matcher* M) const = 0;

  /// The kind of `M` is not below this one's.
  bool isContradictoryImpl(const Matcher* M) const;

  void printImpl(raw_ostream& OS, unsigned Indent) const;

  const MatcherKind Kind;
};

/// The name of the enumerator.
StringRef getKindName(Matcher::MatcherKind Kind);

/// Takes the first step off the chain.
MatcherChain popFront(MatcherChain& Chain);

/// Puts a single step in front of the chain.
void pushFront(MatcherChain& Chain, MatcherChain Step);

/// Takes a step out of the chain; null if it is not in it.
MatcherChain unlinkNode(MatcherChain& Chain, const Matcher* Step);

/// The base of the class `Self` of kind `K`. Two of its steps are equal if their `key()` is.
template <typename Self, Matcher::MatcherKind K>
struct MatcherOfKind : Matcher {
  MatcherOfKind() : Matcher(K) {}
  static bool classof(const Matcher* M) { return M->getKind() == K; }
  std::tuple<> key() const { return {}; }

private:
  bool isEqualImpl(const Matcher* M) const final {
    return static_cast<const Self*>(this)->key() == static_cast<const Self*>(M)->key();
  }
};

// Branching. Such a step ends its chain.

/// The base of the steps that continue with one of several chains. No two of them are equal.
template <Matcher::MatcherKind K>
struct BranchingMatcher : Matcher {
  explicit BranchingMatcher(std::vector<MatcherChain> Branches)
      : Matcher(K), Branches(std::move(Branches)) {}
  static bool classof(const Matcher* M) { return M->getKind() == K; }
  ArrayRef<MatcherChain> getBranches() const final { return Branches; }

  std::vector<MatcherChain> Branches;

private:
  bool isEqualImpl(const Matcher*) const final { return false; }
};

/// Tries its branches in order, until one succeeds.
using ScopeMatcher = BranchingMatcher<Matcher::Scope>;

/// Continues with the branch whose label fits the current node, and fails if there is none.
template <Matcher::MatcherKind K, typename Label>
struct SwitchMatcher final : BranchingMatcher<K> {
  SwitchMatcher(std::vector<Label> Labels, std::vector<MatcherChain> Branches)
      : BranchingMatcher<K>(std::move(Branches)), Labels(std::move(Labels)) {}

  const std::vector<Label> Labels; ///< One for each branch.
};

using SwitchOpcodeMatcher = SwitchMatcher<Matcher::SwitchOpcode, const SDNodeInfo*>;
using SwitchTypeMatcher = SwitchMatcher<Matcher::SwitchType, MVT::SimpleValueType>;

// Moving about and recording.

/// A step without operands.
template <Matcher::MatcherKind K>
struct PlainMatcher final : MatcherOfKind<PlainMatcher<K>, K> {};

/// Makes a child of the current node current.
struct MoveChildMatcher final : MatcherOfKind<MoveChildMatcher, Matcher::MoveChild> {
  explicit MoveChildMatcher(unsigned ChildNo) : ChildNo(ChildNo) {}
  unsigned key() const { return ChildNo; }

  const unsigned ChildNo;
};

using MoveParentMatcher = PlainMatcher<Matcher::MoveParent>;

/// Records the current node in the next slot. The fields only serve comments.
struct RecordMatcher final : MatcherOfKind<RecordMatcher, Matcher::RecordNode> {
  RecordMatcher(std::string WhatFor, unsigned ResultNo)
      : ResultNo(ResultNo), WhatFor(std::move(WhatFor)) {}

  const unsigned ResultNo;
  const std::string WhatFor;
};

/// Records a child of the current node in the next slot.
struct RecordChildMatcher final : MatcherOfKind<RecordChildMatcher, Matcher::RecordChild> {
  RecordChildMatcher(unsigned ChildNo, std::string WhatFor, unsigned ResultNo)
      : ChildNo(ChildNo), ResultNo(ResultNo), WhatFor(std::move(WhatFor)) {}
  unsigned key() const { return ChildNo; }

  const unsigned ChildNo;
  const unsigned ResultNo;
  const std::string WhatFor;
};

/// Collects the memory references of the current node.
using RecordMemRefMatcher = PlainMatcher<Matcher::RecordMemRef>;

/// Makes the glue input of the current node that of the whole match.
using CaptureGlueInputMatcher = PlainMatcher<Matcher::CaptureGlueInput>;

// Checks.

/// The current node is the value in a slot.
struct CheckSameMatcher final : MatcherOfKind<CheckSameMatcher, Matcher::CheckSame> {
  explicit CheckSameMatcher(unsigned MatchNumber) : MatchNumber(MatchNumber) {}
  unsigned key() const { return MatchNumber; }

  const unsigned MatchNumber;
};

/// A child of the current node is the value in a slot.
struct CheckChildSameMatcher final : MatcherOfKind<CheckChildSameMatcher, Matcher::CheckChildSame> {
  CheckChildSameMatcher(unsigned ChildNo, unsigned MatchNumber)
      : ChildNo(ChildNo), MatchNumber(MatchNumber) {}
  auto key() const { return std::tie(ChildNo, MatchNumber); }

  const unsigned ChildNo;
  const unsigned MatchNumber;
};

/// A C++ expression that does not depend on the input holds.
struct CheckPatternPredicateMatcher final
    : MatcherOfKind<CheckPatternPredicateMatcher, Matcher::CheckPatternPredicate> {
  explicit CheckPatternPredicateMatcher(std::string Predicate) : Predicate(std::move(Predicate)) {}
  StringRef key() const { return Predicate; }

  const std::string Predicate;
};

/// The predicate of a fragment holds for the current node.
struct CheckPredicateMatcher final : MatcherOfKind<CheckPredicateMatcher, Matcher::CheckPredicate> {
  explicit CheckPredicateMatcher(TreePredicateFn Predicate) : Predicate(Predicate) {}
  TreePredicateFn key() const { return Predicate; }

  const TreePredicateFn Predicate;
};

/// The current node has an opcode. Several `SDNode` records may share one.
struct CheckOpcodeMatcher final : MatcherOfKind<CheckOpcodeMatcher, Matcher::CheckOpcode> {
  explicit CheckOpcodeMatcher(const SDNodeInfo& Opcode) : Opcode(Opcode) {}
  StringRef key() const { return Opcode.getEnumName(); }

  const SDNodeInfo& Opcode;
};

/// A result of the current node has a type. `ResNo` keeps the check of a later result from being
/// combined or switched over, but counts neither for equality nor in the table.
struct CheckTypeMatcher final : MatcherOfKind<CheckTypeMatcher, Matcher::CheckType> {
  CheckTypeMatcher(MVT::SimpleValueType Type, unsigned ResNo) : Type(Type), ResNo(ResNo) {}
  MVT::SimpleValueType key() const { return Type; }

  const MVT::SimpleValueType Type;
  const unsigned ResNo;
};

/// A child of the current node has a type.
struct CheckChildTypeMatcher final : MatcherOfKind<CheckChildTypeMatcher, Matcher::CheckChildType> {
  CheckChildTypeMatcher(unsigned ChildNo, MVT::SimpleValueType Type)
      : ChildNo(ChildNo), Type(Type) {}
  auto key() const { return std::tie(ChildNo, Type); }

  const unsigned ChildNo;
  const MVT::SimpleValueType Type;
};

/// A check of the current node against a number.
template <Matcher::MatcherKind K>
struct NumberCheckMatcher final : MatcherOfKind<NumberCheckMatcher<K>, K> {
  explicit NumberCheckMatcher(int64_t Value) : Value(Value) {}
  int64_t key() const { return Value; }

  const int64_t Value;
};

/// The current node is that constant.
using CheckIntegerMatcher = NumberCheckMatcher<Matcher::CheckInteger>;

/// The current node is an "and" or an "or" with a constant that has the effect of that mask.
using CheckAndImmMatcher = NumberCheckMatcher<Matcher::CheckAndImm>;
using CheckOrImmMatcher = NumberCheckMatcher<Matcher::CheckOrImm>;

/// A child of the current node is a constant.
struct CheckChildIntegerMatcher final
    : MatcherOfKind<CheckChildIntegerMatcher, Matcher::CheckChildInteger> {
  CheckChildIntegerMatcher(unsigned ChildNo, int64_t Value) : ChildNo(ChildNo), Value(Value) {}
  auto key() const { return std::tie(ChildNo, Value); }

  const unsigned ChildNo;
  const int64_t Value;
};

/// The current node stands for the record of that name. The table names it by its enumerator.
template <Matcher::MatcherKind K>
struct NameCheckMatcher final : MatcherOfKind<NameCheckMatcher<K>, K> {
  explicit NameCheckMatcher(StringRef Name, const Record* Def = nullptr) : Name(Name), Def(Def) {}
  StringRef key() const { return Name; }

  const StringRef Name;
  const Record* const Def; ///< The record of that name, which errors name.
};

using CheckCondCodeMatcher = NameCheckMatcher<Matcher::CheckCondCode>;
using CheckValueTypeMatcher = NameCheckMatcher<Matcher::CheckValueType>;

/// Runs the function of a complex pattern on the value in a slot, and records its results.
struct CheckComplexPatMatcher final
    : MatcherOfKind<CheckComplexPatMatcher, Matcher::CheckComplexPat> {
  CheckComplexPatMatcher(const ComplexPattern& Pattern, unsigned MatchNumber, StringRef Name,
                         unsigned FirstResult)
      : Pattern(Pattern), MatchNumber(MatchNumber), FirstResult(FirstResult), Name(Name) {}
  auto key() const { return std::pair(&Pattern, MatchNumber); }

  const ComplexPattern& Pattern;
  const unsigned MatchNumber;
  const unsigned FirstResult;
  const StringRef Name;
};

/// The current node, which has a chain, can become part of its user without making a cycle.
using CheckFoldableChainNodeMatcher = PlainMatcher<Matcher::CheckFoldableChainNode>;

// Building the result. Each value that a step creates takes the next slot.

/// Creates a constant.
struct EmitIntegerMatcher final : MatcherOfKind<EmitIntegerMatcher, Matcher::EmitInteger> {
  EmitIntegerMatcher(int64_t Value, MVT::SimpleValueType VT) : VT(VT), Value(Value) {}
  auto key() const { return std::tie(Value, VT); }

  const MVT::SimpleValueType VT;
  const int64_t Value;
};

/// Creates a constant below 128 that is given by the name of an enumerator.
struct EmitStringIntegerMatcher final
    : MatcherOfKind<EmitStringIntegerMatcher, Matcher::EmitStringInteger> {
  EmitStringIntegerMatcher(std::string Value, MVT::SimpleValueType VT)
      : VT(VT), Value(std::move(Value)) {}
  auto key() const { return std::tie(Value, VT); }

  const MVT::SimpleValueType VT;
  const std::string Value;
};

/// Creates a register operand.
struct EmitRegisterMatcher final : MatcherOfKind<EmitRegisterMatcher, Matcher::EmitRegister> {
  EmitRegisterMatcher(const CodeGenRegister* Reg, MVT::SimpleValueType VT) : VT(VT), Reg(Reg) {}
  auto key() const { return std::tie(Reg, VT); }

  const MVT::SimpleValueType VT;
  const CodeGenRegister* const Reg; ///< Null for no register.
};

/// Creates a copy of the constant in a slot that the selector leaves alone.
struct EmitConvertToTargetMatcher final
    : MatcherOfKind<EmitConvertToTargetMatcher, Matcher::EmitConvertToTarget> {
  explicit EmitConvertToTargetMatcher(unsigned Slot) : Slot(Slot) {}
  unsigned key() const { return Slot; }

  const unsigned Slot;
};

/// Merges the input chains of recorded nodes into one, for the nodes that are to be created.
struct EmitMergeInputChainsMatcher final
    : MatcherOfKind<EmitMergeInputChainsMatcher, Matcher::EmitMergeInputChains> {
  explicit EmitMergeInputChainsMatcher(ArrayRef<unsigned> Slots)
      : ChainNodes(Slots.begin(), Slots.end()) {}
  ArrayRef<unsigned> key() const { return ChainNodes; }

  const SmallVector<unsigned, 3> ChainNodes;
};

/// Copies the value in a slot to a physical register, glued to the next node that is created.
struct EmitCopyToRegMatcher final : MatcherOfKind<EmitCopyToRegMatcher, Matcher::EmitCopyToReg> {
  EmitCopyToRegMatcher(unsigned SrcSlot, const CodeGenRegister* DestReg)
      : SrcSlot(SrcSlot), DestReg(DestReg) {}
  auto key() const { return std::tie(SrcSlot, DestReg); }

  const unsigned SrcSlot;
  const CodeGenRegister* const DestReg;
};

/// Applies an `SDNodeXForm` to the value in a slot.
struct EmitNodeXFormMatcher final : MatcherOfKind<EmitNodeXFormMatcher, Matcher::EmitNodeXForm> {
  EmitNodeXFormMatcher(unsigned Slot, const Record* Transform) : Slot(Slot), Transform(Transform) {}
  auto key() const { return std::tie(Slot, Transform); }

  const unsigned Slot;
  const Record* const Transform;
};

/// A node of the selected graph: an instruction with its results and operands.
struct MachineNode {
  bool operator==(const MachineNode&) const = default;

  const CodeGenInstruction* Instruction = nullptr;
  SmallVector<MVT::SimpleValueType, 3> VTs;
  SmallVector<unsigned, 6> Operands; ///< Slots.
  bool HasChain = false;
  bool HasInGlue = false;
  bool HasOutGlue = false;
  bool HasMemRefs = false;

  /// The matched node's operands beyond this many are handed on; -1 if it is not variadic.
  int NumFixedArityOperands = -1;
};

/// The base of the two steps that make a machine node.
struct EmitNodeMatcherCommon : Matcher {
  static bool classof(const Matcher* M) {
    return M->getKind() == EmitNode || M->getKind() == MorphNodeTo;
  }

  const MachineNode Node;

protected:
  EmitNodeMatcherCommon(MatcherKind Kind, MachineNode&& Node)
      : Matcher(Kind), Node(std::move(Node)) {}

private:
  bool isEqualImpl(const Matcher* M) const final {
    return Node == cast<EmitNodeMatcherCommon>(M)->Node;
  }
};

/// Creates a machine node.
struct EmitNodeMatcher final : EmitNodeMatcherCommon {
  EmitNodeMatcher(MachineNode Node, unsigned FirstResultSlot)
      : EmitNodeMatcherCommon(EmitNode, std::move(Node)), FirstResultSlot(FirstResultSlot) {}
  static bool classof(const Matcher* M) { return M->getKind() == EmitNode; }

  const unsigned FirstResultSlot;
};

/// Turns the matched node itself into a machine node, which completes the match.
struct MorphNodeToMatcher final : EmitNodeMatcherCommon {
  MorphNodeToMatcher(MachineNode Node, const PatternToMatch& Pattern)
      : EmitNodeMatcherCommon(MorphNodeTo, std::move(Node)), Pattern(Pattern) {}
  static bool classof(const Matcher* M) { return M->getKind() == MorphNodeTo; }

  const PatternToMatch& Pattern;
};

/// Lets the new nodes take over the glue results of recorded nodes.
struct MarkGlueResultsMatcher final
    : MatcherOfKind<MarkGlueResultsMatcher, Matcher::MarkGlueResults> {
  explicit MarkGlueResultsMatcher(ArrayRef<unsigned> Slots)
      : GlueResultNodes(Slots.begin(), Slots.end()) {}
  ArrayRef<unsigned> key() const { return GlueResultNodes; }

  const SmallVector<unsigned, 3> GlueResultNodes;
};

/// Replaces the results of the matched node by the values in slots, which completes the match.
struct CompleteMatchMatcher final : MatcherOfKind<CompleteMatchMatcher, Matcher::CompleteMatch> {
  CompleteMatchMatcher(ArrayRef<unsigned> Slots, const PatternToMatch& Pattern)
      : Results(Slots.begin(), Slots.end()), Pattern(Pattern) {}
  auto key() const { return std::pair(ArrayRef<unsigned>(Results), &Pattern); }

  const SmallVector<unsigned, 2> Results;
  const PatternToMatch& Pattern;
};

} // namespace vorn
