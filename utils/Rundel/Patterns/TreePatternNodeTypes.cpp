// The type rules of the different kinds of pattern nodes.

#include "Patterns/TreePatternNode.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "Target/CodeGenRegisters.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey MIOperandInfo("MIOperandInfo");
const FieldKey RegClass("RegClass");
const FieldKey Type("Type");
} // namespace Fields

EEVT::TypeSet getRegisterClassTypes(const Record* ClassDef, TreePattern& TP) {
  const auto& [Types, ListsTypeTwice] = TP.getDatabase().getRegisterClassTypes(ClassDef);
  // The types are returned even after the error; the failed pattern then stops at the next
  // `apply`.
  if (ListsTypeTwice)
    TP.error("Register class '" + ClassDef->getName() + "' lists a type more than once!");
  return Types;
}

EEVT::TypeSet getRegisterTypes(const Record* Reg, TreePattern& TP) {
  const EEVT::TypeSet Types(TP.getDatabase().getTarget().getRegisterVTs(Reg));
  // A register takes its types from the classes that contain it, so an unknown set here means that
  // there is none to take them from.
  if (Types.isCompletelyUnknown())
    TP.error("Register '" + Reg->getName() + "' has no type, as it is in no register class!");
  return Types;
}

EEVT::TypeSet getOperandType(const Record* Operand, TreePattern& TP) {
  return {getValueType(Operand->getValueAsDef(Fields::Type)), TP};
}

/// Applies the rules to the nodes of one pattern. Each function returns whether a type changed.
class TypeRules {
public:
  TypeRules(TreePattern& TP, bool NotRegisters)
      : TP(TP), CDP(TP.getDatabase()), NotRegisters(NotRegisters) {}

  bool apply(TreePatternNode* N);

private:
  bool applyToLeaf(TreePatternNode* N);
  bool applyToOperator(TreePatternNode* N);
  bool applyToChildren(TreePatternNode* N);
  bool applyToInteger(TreePatternNode* N);
  EEVT::TypeSet getImplicitType(const TreePatternNode* Leaf);
  bool applyToSet(TreePatternNode* N);
  bool applyToIntrinsic(TreePatternNode* N);
  bool applyToSDNode(TreePatternNode* N);
  bool applyToInstruction(TreePatternNode* N);
  bool applyToResults(TreePatternNode* N, const DAGInstruction& Inst);
  bool applyToInsertSubreg(TreePatternNode* N);
  void checkRegSequence(const TreePatternNode* N);
  bool applyToOperands(TreePatternNode* N, const DAGInstruction& Inst);
  SmallVector<const Record*, 4> getOperandParts(const Record* Operand,
                                                const TreePatternNode* FirstChild);

  /// Reports an error of the pattern and returns false.
  bool refuse(const Twine& Message) {
    TP.error(Message);
    return false;
  }

  TreePattern& TP;
  const CodeGenDAGPatterns& CDP;
  // When set, leaves that name registers, register classes, register operands, complex patterns or
  // named value types give an unknown type, and their types must come from the nodes around them.
  const bool NotRegisters;
};

bool TypeRules::apply(TreePatternNode* N) {
  // Answering "no change" after an error keeps a caller that repeats passes until nothing changes
  // from going on with a failed pattern.
  if (TP.hasError())
    return false;
  // Most nodes are leaves, which need little of what an operator does.
  return N->isLeaf() ? applyToLeaf(N) : applyToOperator(N);
}

bool TypeRules::applyToLeaf(TreePatternNode* N) {
  if (isa<IntInit>(N->getLeafValue()))
    return applyToInteger(N);
  // A leaf with neither an integer nor a record adds no type of its own. Index 0 is valid because
  // a leaf has exactly one result.
  return N->getRecord() && N->UpdateNodeType(0, getImplicitType(N), TP);
}

bool TypeRules::applyToOperator(TreePatternNode* N) {
  if (N->isOperatorOf(Role::Set))
    return applyToSet(N);
  if (N->isOperatorOf(Role::Implicit))
    return applyToChildren(N);
  // This test precedes the one for selection nodes, so that an operator which is both is typed by
  // the signature of the intrinsic it calls.
  if (CDP.isIntrinsicNode(N->getOperator()))
    return applyToIntrinsic(N);
  if (N->is(Role::SDNode))
    return applyToSDNode(N);
  if (N->is(Role::Instruction))
    return applyToInstruction(N);
  if (N->is(Role::ComplexPattern))
    return applyToChildren(N);

  // Only default operands reach this point with a fragment, as nothing expands theirs.
  const std::string& Name = N->getOperator()->getName();
  if (!N->is(Role::SDNodeXForm))
    return refuse("Cannot use fragment '" + Name + "' in this pattern!");
  if (N->getNumChildren() != 1)
    return refuse("Node transform '" + Name + "' requires one operand!");
  return applyToChildren(N);
}

bool TypeRules::applyToChildren(TreePatternNode* N) {
  bool MadeChange = false;
  // `|=` does not short-circuit, so a change in one child does not keep the later children from
  // being visited in the same pass.
  for (TreePatternNode* Child : N->getChildren())
    MadeChange |= apply(Child);
  return MadeChange;
}

bool TypeRules::applyToInteger(TreePatternNode* N) {
  const bool MadeChange = N->getExtType(0).EnforceInteger(TP);
  // The range can be checked only when the type is settled, so an early pass may accept a value
  // that a later one refuses.
  if (!N->hasTypeSet(0))
    return MadeChange;
  const MVT VT = N->getType(0);
  if (!VT.hasSize() || VT.getSizeInBits() >= 32)
    return MadeChange;

  // The value may be meant as signed or as unsigned.
  const int64_t Value = cast<IntInit>(N->getLeafValue())->getValue();
  // The shift leaves the sign bit and everything above it. For an 8-bit type it is by 7: -128
  // gives -1 and 255 gives 1, which are accepted, while 256 gives 2 and -129 gives -2, which are
  // refused. The accepted range is thus -128 to 255.
  const int64_t SignAndAbove = Value >> (VT.getSizeInBits() - 1);
  if (SignAndAbove >= -1 && SignAndAbove <= 1)
    return MadeChange;
  return refuse("Integer value '" + Twine(Value) + "' is out of range for type '" +
                getEnumName(VT.SimpleTy) + "'!");
}

/// The type that a leaf has by virtue of the record it names.
EEVT::TypeSet TypeRules::getImplicitType(const TreePatternNode* Leaf) {
  const Record* R = Leaf->getRecord();
  const EEVT::TypeSet Unknown;
  // A register operand is typed by the class in its `RegClass` field, and a register class by its
  // own list.
  if (Leaf->is(Role::RegisterOperand))
    return NotRegisters ? Unknown : getRegisterClassTypes(R->getValueAsDef(Fields::RegClass), TP);
  if (Leaf->is(Role::RegisterClass)) {
    // Without a name the leaf stands for the number of the class.
    if (!Leaf->hasName())
      return {MVT::i32, TP};
    return NotRegisters ? Unknown : getRegisterClassTypes(R, TP);
  }
  if (Leaf->is(Role::Register))
    return NotRegisters ? Unknown : getRegisterTypes(R, TP);
  if (Leaf->is(Role::SubRegIndex))
    return {MVT::i32, TP};
  if (Leaf->is(Role::ValueType)) {
    // Without a name the leaf stands for the type itself, not for a value of it.
    if (!Leaf->hasName())
      return {MVT::Other, TP};
    return NotRegisters ? Unknown : EEVT::TypeSet(getValueType(R), TP);
  }
  if (Leaf->is(Role::CondCode))
    return {MVT::Other, TP};
  if (Leaf->is(Role::ComplexPattern))
    return NotRegisters ? Unknown : EEVT::TypeSet(CDP.getComplexPattern(R).getType(), TP);
  if (Leaf->is(Role::PointerLikeRegClass))
    return {MVT::iPTR, TP};
  // These leaves say nothing about their type, which has to come from the node that uses them.
  // They are listed so that they do not reach the error at the end.
  if (Leaf->isLeafNamed("node") || Leaf->isLeafNamed("srcvalue") || Leaf->isLeafNamed("zero_reg"))
    return Unknown;
  if (Leaf->is(Role::Operand))
    return getOperandType(R, TP);
  TP.error("Unknown node flavor used in pattern: " + R->getName());
  return Unknown;
}

bool TypeRules::applyToSet(TreePatternNode* N) {
  if (N->getNumChildren() == 0)
    return refuse("set requires operands!");
  if (N->getNumChildren() == 1)
    return refuse("set requires a destination and a value!");

  // The last child is the value and each child before it is a destination. In `(set $a, $b, V)`
  // the destinations 0 and 1 are tied to results 0 and 1 of `V`, so `V` needs at least two
  // results, though it may have more.
  TreePatternNode* Value = N->getChildren().back();
  bool MadeChange = apply(Value);
  for (unsigned I = 0; I != N->getNumChildren() - 1; ++I) {
    TreePatternNode* Destination = N->getChild(I);
    MadeChange |= apply(Destination);
    // Must come before the types are tied, as `getExtType(I)` would otherwise read past the
    // value's last result.
    if (I == Value->getNumTypes())
      return refuse("set has more destinations than its value has results!");
    if (!TP.requireResult(Destination))
      return false;
    MadeChange |= Destination->getExtType(0).unifyWith(Value->getExtType(I), TP);
  }
  return MadeChange;
}

bool TypeRules::applyToIntrinsic(TreePatternNode* N) {
  const CodeGenIntrinsic* Intrinsic = N->getIntrinsicInfo(CDP);
  if (!Intrinsic)
    return refuse(N->getOperator()->getName() +
                  " node requires the number of an intrinsic as its first operand!");
  // The signature lists results and parameters without the intrinsic's number, which is child 0. A
  // call with two parameters therefore has three children, and parameter `I` belongs to child `I +
  // 1`.
  const auto& RetVTs = Intrinsic->IS.RetVTs;
  const auto& ParamVTs = Intrinsic->IS.ParamVTs;
  // The node may have more results than the signature, and the surplus ones are left alone here.
  // The opposite case has to be refused before the loop below writes to a result that does not
  // exist.
  if (RetVTs.size() > N->getNumTypes())
    return refuse("Intrinsic '" + Intrinsic->Name + "' has more results than the node '" +
                  N->getOperator()->getName() + "'!");

  bool MadeChange = false;
  for (unsigned I = 0; I != RetVTs.size(); ++I)
    MadeChange |= N->UpdateNodeType(I, RetVTs[I], TP);

  // The slice needs at least one child, which holds because `getIntrinsicInfo` returns null for a
  // node without children.
  const ArrayRef<TreePatternNode*> Arguments = N->getChildren().slice(1);
  if (Arguments.size() != ParamVTs.size())
    return refuse("Intrinsic '" + Intrinsic->Name + "' expects " + Twine(ParamVTs.size()) +
                  " operands, not " + Twine(Arguments.size()) + " operands!");

  // The number is typed directly and is not passed to `apply`, so the rule for integer leaves
  // never runs on it.
  MadeChange |= N->getChild(0)->UpdateNodeType(0, MVT::iPTR, TP);
  for (unsigned I = 0; I != Arguments.size(); ++I) {
    MadeChange |= apply(Arguments[I]);
    if (!TP.requireOneResult(Arguments[I]))
      return false;
    MadeChange |= Arguments[I]->UpdateNodeType(0, ParamVTs[I], TP);
  }
  return MadeChange;
}

bool TypeRules::applyToSDNode(TreePatternNode* N) {
  const SDNodeInfo& Info = CDP.getSDNodeInfo(*N);
  // The count is checked before the constraints run, so that none of them is applied to a node
  // with the wrong number of children.
  if (!Info.acceptsNumOperands(N->getNumChildren()))
    return refuse(N->getOperator()->getName() + " node requires exactly " +
                  Twine(Info.getNumOperands()) + " operands!");

  bool MadeChange = false;
  for (const SDTypeConstraint& Constraint : Info.getTypeConstraints())
    MadeChange |= Constraint.ApplyTypeConstraint(N, Info, TP);
  // The children come after the constraints, so they see the types that this node has just imposed
  // on them. What they learn in turn reaches this node in the next pass.
  MadeChange |= applyToChildren(N);
  return MadeChange;
}

bool TypeRules::applyToInstruction(TreePatternNode* N) {
  // Default operands and fragments are typed before any instruction is known.
  const DAGInstruction* Inst = CDP.findInstruction(N->getOperator());
  if (!Inst)
    return refuse("Cannot use instruction '" + N->getOperator()->getName() + "' in this pattern!");

  // The results are typed first, then the special cases that tie operands to them, then the
  // operands from the instruction's declaration, and last the children by their own rules. An
  // error on the way does not end the sequence, but `apply` then does nothing for the children.
  bool MadeChange = applyToResults(N, *Inst);
  if (N->isOperatorNamed("INSERT_SUBREG"))
    MadeChange |= applyToInsertSubreg(N);
  else if (N->isOperatorNamed("REG_SEQUENCE"))
    checkRegSequence(N);
  MadeChange |= applyToOperands(N, *Inst);
  MadeChange |= applyToChildren(N);
  return MadeChange;
}

/// The results of an instruction node are its outputs, followed by its first implicit definition.
bool TypeRules::applyToResults(TreePatternNode* N, const DAGInstruction& Inst) {
  const CodeGenInstruction& Info = CDP.getTarget().getInstruction(N->getOperator());
  const unsigned NumOutputs = std::min(Inst.getNumResults(), Info.Operands.NumDefs);
  const MVT::SimpleValueType ImplicitVT = Info.HasOneImplicitDefWithKnownVT(CDP.getTarget());
  // `MVT::Other` means that there is no implicit definition to count. An instruction with one
  // output and such a definition needs a node with two results: the output is result 0 and the
  // definition is result 1.
  if (NumOutputs + (ImplicitVT != MVT::Other) > N->getNumTypes())
    return refuse("Cannot use instruction '" + N->getOperator()->getName() +
                  "' in a result, as one of its outputs has default values!");

  bool MadeChange = false;
  for (unsigned I = 0; I != NumOutputs; ++I)
    MadeChange |= N->UpdateNodeTypeFromInst(I, Inst.getResult(I), TP);
  if (ImplicitVT != MVT::Other)
    MadeChange |= N->UpdateNodeType(NumOutputs, ImplicitVT, TP);
  return MadeChange;
}

/// The result has the type of the register that the part is inserted into.
bool TypeRules::applyToInsertSubreg(TreePatternNode* N) {
  if (N->getNumChildren() == 0)
    return refuse("INSERT_SUBREG requires operands!");
  TreePatternNode* Whole = N->getChild(0);
  // The checks run from left to right, and both must hold before result 0 of either node is read.
  return TP.requireResult(N) && TP.requireOneResult(Whole) &&
         N->getExtType(0).unifyWith(Whole->getExtType(0), TP);
}

/// The operands are a register class, then pairs of a value and a sub-register index.
void TypeRules::checkRegSequence(const TreePatternNode* N) {
  // Three is the smallest complete form: the class and one pair.
  if (N->getNumChildren() < 3)
    return TP.error("REG_SEQUENCE requires at least 3 operands!");
  if (N->getNumChildren() % 2 == 0)
    return TP.error("REG_SEQUENCE requires an odd number of operands!");
  if (!N->getChild(0)->is(Role::RegisterClass))
    return TP.error("REG_SEQUENCE requires a RegisterClass for first operand!");
  // The indices stand at the even positions. In `(REG_SEQUENCE A, $x, s0, $y, s1)` these are 2 and
  // 4, and the values at 1 and 3 are not checked here.
  for (unsigned I = 2; I < N->getNumChildren(); I += 2)
    if (!N->getChild(I)->is(Role::SubRegIndex))
      return TP.error("REG_SEQUENCE requires a SubRegIndex for operand " + Twine(I) + "!");
}

bool TypeRules::applyToOperands(TreePatternNode* N, const DAGInstruction& Inst) {
  const std::string& Name = N->getOperator()->getName();
  const unsigned NumChildren = N->getNumChildren();
  bool MadeChange = false;
  // Counts children, not operands: an operand with default values uses up none, and one that is
  // spelled out in parts uses up several. With operands `A` and a two-part `M`, the children `$a,
  // $b, $c` are matched as `A`, then the two parts of `M`.
  unsigned ChildNo = 0;
  for (const Record* Operand : Inst.getOperands()) {
    if (CDP.hasDefaultValues(Operand))
      continue;
    // With no child left this is null, for which `getOperandParts` returns the operand itself; the
    // loop then runs once and reports that operands are missing.
    const TreePatternNode* Next = ChildNo < NumChildren ? N->getChild(ChildNo) : nullptr;
    for (const Record* Part : getOperandParts(Operand, Next)) {
      if (ChildNo == NumChildren)
        return refuse("Instruction '" + Name + "' expects more than the provided " +
                      Twine(NumChildren) + " operands!");
      MadeChange |= N->getChild(ChildNo++)->UpdateNodeTypeFromInst(0, Part, TP);
    }
  }

  // Children beyond the declared operands are accepted only for a variadic instruction, and they
  // get no type from it.
  if (ChildNo != NumChildren &&
      !CDP.getTarget().getInstruction(N->getOperator()).Operands.isVariadic)
    return refuse("Instruction '" + Name + "' was provided " + Twine(NumChildren) +
                  " operands but expected only " + Twine(ChildNo) + "!");
  return MadeChange;
}

/// The records that type the children of one operand. A complex operand is spelled out part by
/// part unless its first child stands for all parts at once.
SmallVector<const Record*, 4> TypeRules::getOperandParts(const Record* Operand,
                                                         const TreePatternNode* FirstChild) {
  if (!FirstChild || !CDP.getRoles(Operand).has(Role::Operand))
    return {Operand};
  const DagInit* SubOperands = Operand->getValueAsDag(Fields::MIOperandInfo);
  // For an operand of two parts, a complex pattern with two operands covers both, so it is one
  // child typed by the operand as a whole. A plain register leaf counts as 1, so two children are
  // expected, each typed by its own part.
  if (SubOperands->getNumArgs() == 0 ||
      FirstChild->getNumMIResults(CDP) >= SubOperands->getNumArgs())
    return {Operand};

  SmallVector<const Record*, 4> Parts;
  for (const Init* Arg : SubOperands->getArgs()) {
    // A part that is no record is left out of the list, so the list is shorter than the
    // declaration, but by then the pattern has failed.
    if (const Record* Part = getDefOrNull(Arg))
      Parts.push_back(Part);
    else
      TP.error("The parts of operand '" + Operand->getName() + "' must be records!");
  }
  return Parts;
}

} // namespace

bool TreePatternNode::ApplyTypeConstraints(TreePattern& TP, bool NotRegisters) {
  // The rules keep no state between calls: what one pass learns is stored in the nodes, and
  // repeating the pass is up to the caller.
  return TypeRules(TP, NotRegisters).apply(this);
}

bool TreePatternNode::UpdateNodeTypeFromInst(unsigned ResNo, const Record* Operand,
                                             TreePattern& TP) {
  const RecordRoles Kind = TP.getDatabase().getRoles(Operand);
  // An operand of unknown class accepts anything, so it is let through before the check for a
  // result and gives no type.
  if (Kind.has(Role::UnknownClass) || !TP.requireResult(this))
    return false;
  if (Kind.has(Role::Operand))
    return UpdateNodeType(ResNo, getOperandType(Operand, TP), TP);
  if (Kind.has(Role::PointerLikeRegClass))
    return UpdateNodeType(ResNo, MVT::iPTR, TP);
  if (Kind.has(Role::RegisterClass))
    return UpdateNodeType(ResNo, getRegisterClassTypes(Operand, TP), TP);
  // Goes through the operand's `RegClass` as `getImplicitType` does, so a register operand gets
  // the same types in an instruction's declaration as in a leaf.
  if (Kind.has(Role::RegisterOperand))
    return UpdateNodeType(ResNo,
                          getRegisterClassTypes(Operand->getValueAsDef(Fields::RegClass), TP), TP);
  TP.error("Unknown operand class '" + Operand->getName() + "'!");
  return false;
}

} // namespace vorn
