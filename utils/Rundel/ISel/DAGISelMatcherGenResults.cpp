// The steps that build the result of a pattern, from the leaves up, and put it in place.

#include "ISel/DAGISelMatcherGen.h"

#include "ISel/DAGISelMatcherLayout.h"
#include "Target/CodeGenRegisters.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

#include <optional>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey Namespace("Namespace");
const FieldKey RegClass("RegClass");
} // namespace Fields

bool instructionMayTouchMemory(const CodeGenInstruction& II) { return II.mayLoad || II.mayStore; }

unsigned numNodesThatMayLoadOrStore(const TreePatternNode* N, const CodeGenDAGPatterns& CGP) {
  if (!N->isOperatorOf(Role::Instruction))
    return 0;
  unsigned Count = instructionMayTouchMemory(CGP.getTarget().getInstruction(N->getOperator()));
  for (const TreePatternNode* Child : N->getChildren())
    Count += numNodesThatMayLoadOrStore(Child, CGP);
  return Count;
}

[[noreturn]] void reportUnknownResultNode(const TreePatternNode* N) {
  errs() << "Unknown result node to emit code for: " << *N << '\n';
  PrintFatalError("Unknown node in result pattern!");
}

} // namespace

void MatcherGen::EmitResultCode() {
  if (!InputChainSlots.empty())
    appendMatcher<EmitMergeInputChainsMatcher>(InputChainSlots);

  SmallVector<unsigned, 8> Ops;
  EmitResultOperand(Result, Ops);

  // The result may compute values that the source does not have; they replace nothing.
  const unsigned NumSrcResults = Source->getNumTypes() + getExtraResultRegisters().size();
  if (Ops.size() < NumSrcResults)
    fail("The result provides only " + Twine(Ops.size()) + " of the " + Twine(NumSrcResults) +
         " values that the source computes!");
  Ops.resize(NumSrcResults);

  if (!GlueOutputSlots.empty())
    appendMatcher<MarkGlueResultsMatcher>(GlueOutputSlots);
  appendMatcher<CompleteMatchMatcher>(Ops, Pattern);
}

/// The registers that the source sets, less the one that the root of the result has as a result
/// anyway: the first implicit definition of its instruction, if that has a type.
SmallVector<const Record*, 2> MatcherGen::getExtraResultRegisters() const {
  if (Pattern.getDstRegs().empty())
    return {};

  const Record* HandledReg = nullptr;
  if (Result->isOperatorOf(Role::Instruction)) {
    const CodeGenInstruction& II = CGP.getTarget().getInstruction(Result->getOperator());
    if (II.HasOneImplicitDefWithKnownVT(CGP.getTarget()) != MVT::Other)
      HandledReg = II.ImplicitDefRegs.front();
  }

  SmallVector<const Record*, 2> Registers;
  for (const Record* Reg : Pattern.getDstRegs())
    if (Reg != HandledReg && CGP.getRoles(Reg).has(Role::Register))
      Registers.push_back(Reg);
  return Registers;
}

/// Appends the steps that compute the subtree `N`, and adds the slots of its values to `ResultOps`.
void MatcherGen::EmitResultOperand(const TreePatternNode* N, SlotList& ResultOps) {
  if (N->hasName())
    appendNamedOperand(N, ResultOps);
  else if (N->isLeaf())
    appendLeafOperand(N, ResultOps);
  else if (N->is(Role::Instruction))
    EmitResultInstructionAsOperand(N, ResultOps);
  else if (N->is(Role::SDNodeXForm))
    EmitResultSDNodeXFormAsOperand(N, ResultOps);
  else
    reportUnknownResultNode(N);
}

void MatcherGen::appendNamedOperand(const TreePatternNode* N, SlotList& ResultOps) {
  const std::optional<unsigned> Complex = ComplexOperandSlots.find(N->getName());
  const unsigned Slot = Complex ? *Complex : getNamedArgumentSlot(N->getName());
  if (!Complex && N->isConstantNode())
    return appendValue<EmitConvertToTargetMatcher>(ResultOps, Slot);
  for (unsigned I = 0, Count = getNumValues(N); I != Count; ++I)
    ResultOps.push_back(Slot + I);
}

/// A name of the source goes unrecorded where the selector does not look: below a repeated name,
/// or deep inside a complex pattern.
unsigned MatcherGen::getNamedArgumentSlot(StringRef Name) const {
  const std::optional<unsigned> Slot = NamedSlots.find(Name);
  if (!Slot)
    fail("The result uses $" + Name + ", which matching the source does not record!");
  return *Slot;
}

void MatcherGen::appendLeafOperand(const TreePatternNode* N, SlotList& ResultOps) {
  if (const auto* Integer = dyn_cast<IntInit>(N->getLeafValue()))
    return appendValue<EmitIntegerMatcher>(ResultOps, Integer->getValue(), getConcreteType(N, 0));

  // A target without registers has no bank to build, but may still use "zero_reg".
  const auto Bank = [&]() -> CodeGenRegBank& { return CGP.getTarget().getRegBank(); };
  const Record* Def = N->getRecord();
  if (N->is(Role::Register))
    return appendValue<EmitRegisterMatcher>(ResultOps, Bank().getReg(Def), getConcreteType(N, 0));
  if (N->isLeafNamed("zero_reg"))
    return appendValue<EmitRegisterMatcher>(ResultOps, nullptr, getConcreteType(N, 0));

  if (N->is(Role::RegisterOperand))
    Def = Def->getValueAsDef(Fields::RegClass);
  const RecordRoles Roles = Def ? CGP.getRoles(Def) : RecordRoles();
  if (Roles.has(Role::RegisterClass))
    return appendEnumerator(Def, "RegClassID", Bank().getRegClass(Def)->EnumValue, ResultOps);
  if (Roles.has(Role::SubRegIndex))
    return appendEnumerator(Def, "", Bank().getSubRegIdx(Def)->EnumValue, ResultOps);

  errs() << "unhandled leaf node: \n" << *N << '\n';
  fail("Unhandled leaf node in result pattern!");
}

/// In the table a name stands for one byte, which holds only seven bits of a number; a larger one
/// is written as the number, and its namespace is not written at all.
void MatcherGen::appendEnumerator(const Record* Def, StringRef Suffix, unsigned Value,
                                  SlotList& ResultOps) {
  if (Value >= VBRMoreBytes)
    return appendValue<EmitIntegerMatcher>(ResultOps, Value, MVT::i32);
  checkNamespace(Def->getValueAsStringIfPresent(Fields::Namespace), Def);
  appendValue<EmitStringIntegerMatcher>(ResultOps, getQualifiedName(Def) + Suffix.str(), MVT::i32);
}

void MatcherGen::EmitResultSDNodeXFormAsOperand(const TreePatternNode* N, SlotList& ResultOps) {
  SmallVector<unsigned, 2> InputOps;
  for (const TreePatternNode* Child : N->getChildren())
    EmitResultOperand(Child, InputOps);
  if (InputOps.size() != 1)
    fail("Node transform '" + N->getOperator()->getName() + "' takes one value, not " +
         Twine(InputOps.size()) + "!");
  appendValue<EmitNodeXFormMatcher>(ResultOps, InputOps.front(), N->getOperator());
}

void MatcherGen::EmitResultInstructionAsOperand(const TreePatternNode* N, SlotList& OutputOps) {
  const CodeGenInstruction& II = CGP.getTarget().getInstruction(N->getOperator());
  MachineNode Node;
  Node.Instruction = &II;
  Node.HasChain = needsChain(N, II);
  Node.HasMemRefs = needsMemRefs(N, II);
  appendInstructionOperands(N, Node);
  for (unsigned ResNo = 0; ResNo != N->getNumTypes(); ++ResNo)
    Node.VTs.push_back(getConcreteType(N, ResNo));
  if (N == Result)
    completeRootNode(Node);
  if (Node.VTs.empty() && !Node.HasOutGlue && !Node.HasChain)
    fail("Instruction '" + II.TheDef->getName() + "' has no result, no chain and no glue!");

  const unsigned FirstResultSlot = NextRecordedOperandNo;
  for (const MVT::SimpleValueType VT : Node.VTs) {
    if (VT == MVT::Other || VT == MVT::Glue)
      break;
    OutputOps.push_back(NextRecordedOperandNo++);
  }
  appendMatcher<EmitNodeMatcher>(std::move(Node), FirstResultSlot);
}

void MatcherGen::appendInstructionOperands(const TreePatternNode* N, MachineNode& Node) {
  const CGIOperandList& Operands = Node.Instruction->Operands;
  const std::string& Name = N->getOperator()->getName();
  SlotList& Slots = Node.Operands;
  unsigned ChildNo = 0;
  for (unsigned I = CGP.getInstruction(N->getOperator()).getNumResults(); I < Operands.size();
       ++I) {
    if (const Record* Operand = Operands[I].OperandRec; CGP.hasDefaultValues(Operand)) {
      for (const TreePatternNode* Value : CGP.getDefaultOperand(Operand).DefaultOps)
        EmitResultOperand(Value, Slots);
      continue;
    }

    // One child may fill several parts of a complex operand.
    for (const size_t End = Slots.size() + Operands[I].MINumOperands; Slots.size() < End;) {
      if (ChildNo == N->getNumChildren())
        fail("Instruction '" + Name + "' gets no value for $" + Operands[I].Name + "!");
      const TreePatternNode* Child = N->getChild(ChildNo++);
      const size_t Before = Slots.size();
      EmitResultOperand(Child, Slots);
      if (Slots.size() == Before)
        fail("Operand " + Twine(ChildNo) + " of instruction '" + Name + "' yields no value!");
      if (Child->isOperatorOf(Role::Instruction))
        Slots.resize(Before + 1);
    }
  }

  if (Operands.isVariadic)
    for (const TreePatternNode* Child : N->getChildren().slice(ChildNo))
      EmitResultOperand(Child, Slots);
}

/// The root of the result takes over the glue, the registers and the further operands of the
/// source.
void MatcherGen::completeRootNode(MachineNode& Node) {
  const CodeGenTarget& Target = CGP.getTarget();
  for (const auto& [Reg, Slot] : PhysRegInputSlots)
    appendMatcher<EmitCopyToRegMatcher>(Slot, Target.getRegBank().getReg(Reg));
  Node.HasInGlue = !PhysRegInputSlots.empty() || sourceHas(SDNPInGlue) || sourceHas(SDNPOptInGlue);
  Node.HasOutGlue = sourceHas(SDNPOutGlue);

  for (const Record* Reg : getExtraResultRegisters()) {
    const std::optional<MVT::SimpleValueType> VT = Target.getRegisterValueType(Reg);
    if (!VT)
      fail("The classes of register '" + Reg->getName() + "' disagree on its first type!");
    Node.VTs.push_back(*VT);
  }

  if (Source->NodeHasProperty(SDNPVariadic, CGP))
    Node.NumFixedArityOperands = Source->getNumChildren();
}

/// An instruction is chained if what it computes is, or if it has effects and the source is.
bool MatcherGen::needsChain(const TreePatternNode* N, const CodeGenInstruction& II) const {
  const TreePattern* OwnPattern = CGP.getInstruction(N->getOperator()).getPattern();
  const TreePatternNode* Meaning = N == Result ? Source : nullptr;
  if (OwnPattern)
    Meaning = OwnPattern->getTree(0);
  if (Meaning && Meaning->isOperatorNamed("set"))
    Meaning = Meaning->getChildren().back();
  if (Meaning &&
      (Meaning == Source ? sourceHas(SDNPHasChain) : Meaning->TreeHasProperty(SDNPHasChain, CGP)))
    return true;

  const bool HasEffects =
      II.hasCtrlDep || II.mayLoad || II.mayStore || II.canFoldAsLoad || II.hasSideEffects;
  return HasEffects && sourceHas(SDNPHasChain);
}

/// The memory references of the source go to the one instruction that touches memory, or to the
/// root if there are several or none.
bool MatcherGen::needsMemRefs(const TreePatternNode* N, const CodeGenInstruction& II) const {
  if (!sourceHas(SDNPMemOperand))
    return false;
  return numNodesThatMayLoadOrStore(Result, CGP) == 1 ? instructionMayTouchMemory(II) : N == Result;
}

} // namespace vorn
