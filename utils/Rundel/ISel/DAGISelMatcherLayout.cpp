// The size of each kind of table entry, and the operands of one byte that must fit.

#include "ISel/DAGISelMatcherLayout.h"

#include "Patterns/SDNodeInfo.h"
#include "Patterns/TreePattern.h"
#include "Target/CodeGenInstruction.h"
#include "Target/CodeGenRegisters.h"
#include "Target/ComplexPattern.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/ErrorHandling.h"

#include <bit>
#include <optional>
#include <string>

namespace vorn {
namespace {

const FieldKey NamespaceField("Namespace");

/// The highest slot that has an opcode of its own for merging its chain alone.
constexpr unsigned MaxImpliedSlot = 2;

/// A count of one byte, then the slots in VBR form.
unsigned getSlotListSize(ArrayRef<unsigned> Slots) {
  unsigned Size = 1;
  for (const unsigned Slot : Slots)
    Size += vbrSize(Slot);
  return Size;
}

/// The bytes that follow the opcode, for the kinds of steps in which they are always as many.
unsigned getFixedOperandsSize(Matcher::MatcherKind Kind) {
  using enum Matcher::MatcherKind;
  switch (Kind) {
    case RecordNode:
    case RecordChild:
    case RecordMemRef:
    case CaptureGlueInput:
    case MoveParent:
    case CheckFoldableChainNode:
      return 0;
    case MoveChild:
    case CheckSame:
    case CheckChildSame:
    case CheckPatternPredicate:
    case CheckPredicate:
    case CheckType:
    case CheckChildType:
    case CheckCondCode:
    case CheckValueType:
    case EmitConvertToTarget:
      return 1;
    case CheckOpcode:
    case CheckComplexPat:
    case EmitStringInteger:
    case EmitCopyToReg:
    case EmitNodeXForm:
      return 2;
    default:
      vorn_unreachable("The size of the step depends on more than its kind");
  }
}

/// The bytes that follow the opcode of a step without branches.
unsigned getOperandsSize(const Matcher& M) {
  using enum Matcher::MatcherKind;
  switch (M.getKind()) {
    case CheckInteger:
      return vbrSize(cast<CheckIntegerMatcher>(M).Value);
    case CheckChildInteger:
      return vbrSize(cast<CheckChildIntegerMatcher>(M).Value);
    case CheckAndImm:
      return vbrSize(cast<CheckAndImmMatcher>(M).Value);
    case CheckOrImm:
      return vbrSize(cast<CheckOrImmMatcher>(M).Value);
    case EmitInteger:
      return 1 + vbrSize(cast<EmitIntegerMatcher>(M).Value);
    case EmitRegister:
      return hasWideRegister(cast<EmitRegisterMatcher>(M)) ? 3 : 2;
    case EmitMergeInputChains: {
      const auto& Merge = cast<EmitMergeInputChainsMatcher>(M);
      return hasImpliedSlot(Merge) ? 0 : 1 + Merge.ChainNodes.size();
    }
    case EmitNode:
    case MorphNodeTo: {
      // Two bytes of opcode, the flags, and the count of the types.
      const MachineNode& Node = cast<EmitNodeMatcherCommon>(M).Node;
      return 4 + Node.VTs.size() + getSlotListSize(Node.Operands);
    }
    case MarkGlueResults:
      return getSlotListSize(cast<MarkGlueResultsMatcher>(M).GlueResultNodes);
    case CompleteMatch:
      return getSlotListSize(cast<CompleteMatchMatcher>(M).Results);
    default:
      return getFixedOperandsSize(M.getKind());
  }
}

/// A fatal error unless `Value` fits an operand of one byte. `Owner`, if known, is the record that
/// the value belongs to.
void checkByte(size_t Value, StringRef What, const Record* Owner = nullptr) {
  if (Value <= UINT8_MAX)
    return;
  const std::string Message = ("Matcher table operand out of range: " + What + " " + Twine(Value) +
                               " does not fit in one byte")
                                  .str();
  if (Owner)
    PrintFatalError(Owner, Message);
  PrintFatalError(Message);
}

void checkNodeName(const SDNodeInfo& Node) {
  checkQualifiedName(Node.getEnumName(), Node.getRecord(), "node opcode");
}

void checkRegister(const CodeGenRegister* Reg) {
  if (Reg)
    checkNamespace(Reg->TheDef->getValueAsStringIfPresent(NamespaceField), Reg->TheDef);
}

/// The table writes the record's name after "ISD::" or "MVT::".
template <Matcher::MatcherKind K>
void checkEnumerator(const NameCheckMatcher<K>& Check, StringRef What) {
  if (isCppIdentifier(Check.Name))
    return;
  const std::string Message = (What + " '" + Check.Name + "' is not a valid C++ identifier").str();
  if (Check.Def)
    PrintFatalError(Check.Def, Message);
  PrintFatalError(Message);
}

void checkCounts(ArrayRef<unsigned> Slots, StringRef What) {
  checkByte(Slots.size(), "count");
  if (!What.empty())
    for (const unsigned Slot : Slots)
      checkByte(Slot, What);
}

/// The operands of one byte of a step without branches, in the order of the table.
void checkOperands(const Matcher& M, unsigned CodeNumber) {
  using enum Matcher::MatcherKind;
  switch (M.getKind()) {
    case MoveChild:
      return checkByte(cast<MoveChildMatcher>(M).ChildNo, "child");
    case CheckSame:
      return checkByte(cast<CheckSameMatcher>(M).MatchNumber, "slot");
    case CheckOpcode:
      return checkNodeName(cast<CheckOpcodeMatcher>(M).Opcode);
    case CheckChildSame:
      return checkByte(cast<CheckChildSameMatcher>(M).MatchNumber, "slot");
    case CheckPatternPredicate:
      return checkByte(CodeNumber, "pattern predicate");
    case CheckCondCode:
      return checkEnumerator(cast<CheckCondCodeMatcher>(M), "condition code");
    case CheckValueType:
      return checkEnumerator(cast<CheckValueTypeMatcher>(M), "value type");
    case CheckPredicate:
      return checkByte(CodeNumber, "node predicate",
                       cast<CheckPredicateMatcher>(M).Predicate.getFragmentPattern()->getRecord());
    case CheckComplexPat: {
      const auto& Check = cast<CheckComplexPatMatcher>(M);
      checkByte(CodeNumber, "complex pattern", Check.Pattern.getRecord());
      return checkByte(Check.MatchNumber, "slot");
    }
    case EmitConvertToTarget:
      return checkByte(cast<EmitConvertToTargetMatcher>(M).Slot, "slot");
    case EmitCopyToReg: {
      const auto& Copy = cast<EmitCopyToRegMatcher>(M);
      checkByte(Copy.SrcSlot, "slot");
      checkRegister(Copy.DestReg);
      // Written by name, but it too must fit.
      return checkByte(Copy.DestReg->EnumValue, "register", Copy.DestReg->TheDef);
    }
    case EmitRegister:
      return checkRegister(cast<EmitRegisterMatcher>(M).Reg);
    case EmitNodeXForm: {
      const auto& Emit = cast<EmitNodeXFormMatcher>(M);
      checkByte(CodeNumber, "node transform", Emit.Transform);
      return checkByte(Emit.Slot, "slot");
    }
    case EmitMergeInputChains:
      if (const auto& Merge = cast<EmitMergeInputChainsMatcher>(M); !hasImpliedSlot(Merge))
        checkCounts(Merge.ChainNodes, "slot");
      return;
    case EmitNode:
    case MorphNodeTo: {
      const MachineNode& Node = cast<EmitNodeMatcherCommon>(M).Node;
      checkNamespace(Node.Instruction->Namespace, Node.Instruction->TheDef);
      checkByte(Node.VTs.size(), "count");
      return checkCounts(Node.Operands, "");
    }
    case MarkGlueResults:
      return checkCounts(cast<MarkGlueResultsMatcher>(M).GlueResultNodes, "");
    case CompleteMatch:
      return checkCounts(cast<CompleteMatchMatcher>(M).Results, "");
    default:
      return;
  }
}

} // namespace

void checkQualifiedName(StringRef Name, const Record* Owner, StringRef What) {
  // A name may be spelt from the global namespace on.
  StringRef Rest = std::string_view(Name).starts_with("::") ? Name.drop_front(2) : Name;
  for (size_t End; (End = Rest.find("::")) != StringRef::npos; Rest = Rest.substr(End + 2)) {
    if (!isCppIdentifier(Rest.substr(0, End)))
      return checkCppIdentifier(Name, Owner, What);
  }
  if (!isCppIdentifier(Rest))
    checkCppIdentifier(Name, Owner, What);
}

void checkNamespace(StringRef Namespace, const Record* Owner) {
  if (!Namespace.empty())
    checkQualifiedName(Namespace, Owner, "namespace");
}

unsigned vbrSize(uint64_t Val) {
  return (std::bit_width(Val | 1) + VBRBitsPerByte - 1) / VBRBitsPerByte;
}

unsigned getLabelSize(const Matcher& Branching) {
  if (isa<SwitchOpcodeMatcher>(Branching))
    return 2;
  return isa<SwitchTypeMatcher>(Branching) ? 1 : 0;
}

bool hasWideRegister(const EmitRegisterMatcher& Emit) {
  return Emit.Reg && Emit.Reg->EnumValue > UINT8_MAX;
}

bool hasImpliedSlot(const EmitMergeInputChainsMatcher& Merge) {
  return Merge.ChainNodes.size() == 1 && Merge.ChainNodes.front() <= MaxImpliedSlot;
}

unsigned getPlainStepSize(const Matcher& M) { return 1 + getOperandsSize(M); }

unsigned MatcherLayout::measureChain(const Matcher* Chain, SupportFunctions& Support) {
  unsigned Size = 0;
  for (const Matcher* M = Chain; M; M = M->getNext()) {
    if (M->getBranches().empty()) {
      checkOperands(*M, numberCode(*M, Support));
      Size += getPlainStepSize(*M);
    } else {
      Size += measureBranches(*M, Support);
    }
  }
  return Size;
}

/// Returns the bytes of a scope or a switch.
unsigned MatcherLayout::measureBranches(const Matcher& M, SupportFunctions& Support) {
  unsigned Size = 2; // The opcode, and the size 0 that ends the branches.
  if (const auto* ByOpcode = dyn_cast<SwitchOpcodeMatcher>(&M)) {
    for (const SDNodeInfo* Label : ByOpcode->Labels)
      checkNodeName(*Label);
  }
  for (const MatcherChain& Branch : M.getBranches()) {
    // The size of a branch is written before the branches within it.
    const size_t Index = BranchSizes.size();
    BranchSizes.push_back(0);
    const unsigned BranchSize = measureChain(Branch.get(), Support);
    BranchSizes[Index] = BranchSize;
    Size += vbrSize(BranchSize) + getLabelSize(M) + BranchSize;
  }
  return Size;
}

/// Returns the number, or 0 for a step that calls no code.
unsigned MatcherLayout::numberCode(const Matcher& M, SupportFunctions& Support) {
  std::optional<unsigned> Number;
  if (const auto* OfPattern = dyn_cast<CheckPatternPredicateMatcher>(&M))
    Number = Support.numberPatternPredicate(OfPattern->Predicate);
  else if (const auto* OfNode = dyn_cast<CheckPredicateMatcher>(&M))
    Number = Support.getNodePredicate(OfNode->Predicate);
  else if (const auto* Complex = dyn_cast<CheckComplexPatMatcher>(&M))
    Number = Support.numberComplexPattern(Complex->Pattern);
  else if (const auto* Transform = dyn_cast<EmitNodeXFormMatcher>(&M))
    Number = Support.numberNodeXForm(Transform->Transform);
  if (!Number)
    return 0;
  CodeNumbers.push_back(*Number);
  return *Number;
}

} // namespace vorn
