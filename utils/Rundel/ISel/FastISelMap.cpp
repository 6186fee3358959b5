// Decides which patterns are simple enough for the fast selector.

#include "ISel/FastISelMap.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "Patterns/SDNodeInfo.h"
#include "Target/CodeGenRegisters.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <optional>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey Namespace("Namespace");
} // namespace Fields

/// The types on which the generated functions dispatch.
struct SourceTypes {
  MVT::SimpleValueType VT;    ///< Of the first operand, or else of the result.
  MVT::SimpleValueType RetVT; ///< `isVoid` without a result.
};

bool isInstruction(const TreePatternNode* N) { return N->isOperatorOf(Role::Instruction); }
bool isExtraction(const TreePatternNode* N) { return N->isOperatorNamed("EXTRACT_SUBREG"); }
bool isPointer(MVT::SimpleValueType VT) { return VT == MVT::iPTR || VT == MVT::iPTRAny; }

/// Starts the memo of a result that is one instruction with a register as its first operand.
std::optional<InstructionMemo> describeResult(const TreePatternNode* Dst,
                                              const CodeGenDAGPatterns& CGP) {
  if (!isInstruction(Dst) || std::ranges::any_of(Dst->getChildren(), isInstruction))
    return std::nullopt;
  const CGIOperandList& Operands = CGP.getTarget().getInstruction(Dst->getOperator()).Operands;
  if (Operands.empty())
    return std::nullopt;

  InstructionMemo Memo;
  Memo.InstName = Dst->getOperator()->getName();
  if (isExtraction(Dst)) {
    if (Dst->getNumChildren() < 2 || !Dst->getChild(1)->isLeaf())
      return std::nullopt;
    const TreePatternNode* Index = Dst->getChild(1);
    Memo.SubRegText = Index->getLeafRecord() ? getQualifiedName(Index->getLeafRecord())
                                             : Index->getLeafValue()->getAsString();
    return Memo;
  }

  const Record* Class = stripRegisterOperand(Operands[0].OperandRec);
  if (!CGP.getRoles(Class).has(Role::RegisterClass))
    return std::nullopt;
  Memo.ResultClass = CGP.getTarget().getRegBank().getRegClass(Class);
  return Memo;
}

/// The types of a source root that its opcode and these types identify fully.
std::optional<SourceTypes> describeSource(const TreePatternNode* Src) {
  if (!Src->isOperatorOf(Role::SDNode) || Src->getNumTypes() > 1 || !Src->getPredicateFns().empty())
    return std::nullopt;

  const MVT::SimpleValueType RetVT = Src->getNumTypes() ? Src->getType(0) : MVT::isVoid;
  MVT::SimpleValueType VT = RetVT;
  if (Src->getNumChildren()) {
    if (Src->getChild(0)->getNumTypes() != 1)
      return std::nullopt;
    VT = Src->getChild(0)->getType(0);
  }

  // The pointer type is known only at run time, so it can be neither a label nor part of a name.
  if (isPointer(VT) || isPointer(RetVT))
    return std::nullopt;
  return SourceTypes{VT, RetVT};
}

/// Whether the source asks for the same value twice, which the fast selector cannot test.
bool hasTiedOperands(const TreePatternNode* Src) {
  std::set<StringRef> Names;
  return std::ranges::any_of(Src->getChildren(), [&](const TreePatternNode* Op) {
    return Op->hasName() && !Names.insert(Op->getName()).second;
  });
}

/// Whether the constant `Src`, unchanged, is the only operand of `Dst`.
bool passesConstantOn(const TreePatternNode* Src, const TreePatternNode* Dst) {
  return Src->hasName() && Dst->getNumChildren() == 1 &&
         !Dst->getChild(0)->isOperatorOf(Role::SDNodeXForm) &&
         Dst->getChild(0)->getName() == Src->getName();
}

/// Fills in `InputPhysRegs`; false unless the instruction takes exactly the other operands of the
/// source, in their order, each by its name.
bool mapOperands(const TreePatternNode* Src, const TreePatternNode* Dst,
                 std::vector<std::string>& InputPhysRegs) {
  if (Src->isConstantNode()) {
    InputPhysRegs.emplace_back();
    return passesConstantOn(Src, Dst);
  }
  if (hasTiedOperands(Src))
    return false;

  unsigned DstIndex = 0;
  for (const TreePatternNode* Op : Src->getChildren()) {
    if (Op->isLeafOf(Role::Register)) {
      const Record* Reg = Op->getLeafRecord();
      InputPhysRegs.push_back(Reg->getValueAsString(Fields::Namespace) + "::" + Reg->getName());
      continue;
    }
    // Without a name the operand cannot be what the instruction takes: a constant that the
    // source leaves unnamed stands for any value, and the result cannot refer to it.
    if (!Op->hasName() || DstIndex == Dst->getNumChildren() ||
        Dst->getChild(DstIndex++)->getName() != Op->getName())
      return false;
    InputPhysRegs.emplace_back();
  }
  return isExtraction(Dst) || DstIndex == Dst->getNumChildren();
}

/// Whether the consumer has a function that emits the instruction from such operands.
bool isSupportedForm(StringRef Letters, const TreePatternNode* Dst) {
  static constexpr StringRef Forms[] = {"", "r", "f", "i", "rr", "ri", "rf", "rri"};
  if (isExtraction(Dst) && !Letters.starts_with("r"))
    return false;
  return std::ranges::find(Forms, Letters) != std::end(Forms);
}

/// The opcode is a case label of the dispatch and a piece of the names of the functions it
/// dispatches to, where its first "::" after the one that may lead becomes "_"; refuses one with
/// a part, between "::", that no identifier could hold, or with a further "::", which would be left
/// in those names.
void checkOpcodeName(const SDNodeInfo& Node) {
  SmallVector<StringRef, 2> Parts;
  StringRef Name = Node.getEnumName();
  if (Name.starts_with("::"))
    Name = Name.drop_front(2);
  Name.split(Parts, "::");
  if (Parts.size() > 2 || !std::ranges::all_of(Parts, isCppIdentifier))
    PrintFatalError(Node.getRecord(),
                    "node opcode '" + Node.getEnumName() + "' is not a valid C++ identifier");
}

} // namespace

std::pair<StringRef, std::optional<StringRef>> splitLegalName(StringRef Name) {
  if (Name.starts_with("::"))
    Name = Name.drop_front(2);
  const size_t Colons = Name.find("::");
  if (Colons == StringRef::npos)
    return {Name, std::nullopt};
  return {Name.substr(0, Colons), Name.substr(Colons + 2)};
}

void appendLegalName(StringRef Name, std::string& Out) {
  const auto [Front, Back] = splitLegalName(Name);
  Out.append(Front);
  if (Back)
    Out.append("_").append(*Back);
}

void FastISelMap::collectPatterns(const CodeGenDAGPatterns& CGP) {
  for (const PatternToMatch& Pattern : CGP.getPatternsToMatch())
    collectPattern(Pattern, CGP);
}

/// Two spellings of opcodes, as "A::B" and "A_B", or "::A::B" and "A::B", that would give the
/// functions of one signature one name are refused.
void FastISelMap::checkLegalName(const OpcodeMap& Opcodes, const SDNodeInfo& Node) {
  std::string LegalName;
  appendLegalName(Node.getEnumName(), LegalName);
  const auto [Known, IsNew] =
      OpcodesByLegalName[&Opcodes].try_emplace(std::move(LegalName), Node.getEnumName());
  if (!IsNew && Known->second != Node.getEnumName())
    PrintFatalError(Node.getRecord(), "node opcode '" + Node.getEnumName() +
                                          "' gives the fast selector's functions the names that '" +
                                          Known->second + "' gives them");
}

void FastISelMap::collectPattern(const PatternToMatch& Pattern, const CodeGenDAGPatterns& CGP) {
  const TreePatternNode* Src = Pattern.getSrcPattern();
  const TreePatternNode* Dst = Pattern.getDstPattern();
  std::optional<InstructionMemo> Memo = describeResult(Dst, CGP);
  const std::optional<SourceTypes> Types = describeSource(Src);
  if (!Memo || !Types)
    return;

  OperandsSignature Operands;
  if (!Operands.initialize(Src, CGP.getTarget(), Types->VT, ImmediatePredicates,
                           Memo->ResultClass) ||
      !mapOperands(Src, Dst, Memo->InputPhysRegs) ||
      !isSupportedForm(Operands.getFormLetters(), Dst))
    return;

  const SDNodeInfo& Node = CGP.getSDNodeInfo(Src->getOperator());
  const std::string& Opcode = Node.getEnumName();
  checkOpcodeName(Node);
  OpcodeMap& Opcodes = PatternsBySignature[Operands];
  const auto [Entry, IsNewOpcode] = Opcodes.try_emplace(Opcode);
  if (IsNewOpcode) // Its functions' names are those of every other pattern of the opcode here.
    checkLegalName(Opcodes, Node);
  PredMap& Rivals = Entry->second[Types->VT][Types->RetVT];
  Memo->PatternPredicate = CGP.getPredicateCheck(Pattern);
  if (!PredicatesSeen.emplace(&Rivals, Memo->PatternPredicate).second)
    PrintFatalError(Pattern.getSrcRecord(), "Duplicate predicate in FastISel table!");
  Rivals.emplace(Pattern.getPatternComplexity(CGP), std::move(*Memo));

  if (Operands.hasPredicatedImmediate())
    ConstantFormVariants[Operands.withoutPredicates()].insert(Operands);
}

} // namespace vorn
