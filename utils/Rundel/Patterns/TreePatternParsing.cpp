// Turning the dags of the record language into pattern trees.

#include "Patterns/TreePattern.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "Patterns/PatternErrors.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey Fragment("Fragment");
} // namespace Fields

/// The selection nodes that may stand in an output pattern: they are operands as they are.
constexpr StringRef OperandNodes[] = {
    "imm",          "fpimm",         "tglobaltlsaddr", "tconstpool", "tjumptable", "tframeindex",
    "texternalsym", "tblockaddress", "tglobaladdr",    "bb",         "vt",         "mcsym",
};

/// Far above any real need; it keeps a wild number in a type profile from exhausting memory.
constexpr unsigned MaxNodeResults = 65535;

// The test on results comes first, so an intrinsic that returns nothing gets the void node even
// when it touches no memory; the memory behaviour only tells the other two nodes apart.
const Record* getNodeForIntrinsic(const CodeGenIntrinsic& Intrinsic,
                                  const CodeGenDAGPatterns& CDP) {
  if (Intrinsic.IS.RetVTs.empty())
    return CDP.getIntrinsicVoidNode();
  return Intrinsic.ModRef == CodeGenIntrinsic::NoMem ? CDP.getIntrinsicWithoutChainNode()
                                                     : CDP.getIntrinsicWithChainNode();
}

// Counts the results that a pattern sees, which can differ from the defs that the instruction
// lists. With two defs, one of them with default values, and one implicit def of known type, the
// count is 2 - 1 + 1 = 2.
unsigned getNumInstructionResults(const Record* Def, const CodeGenDAGPatterns& CDP) {
  const CodeGenInstruction& Inst = CDP.getTarget().getInstruction(Def);
  unsigned NumResults = Inst.Operands.NumDefs;
  // The bound is the smaller of both counts, so a def count above the length of the operand list
  // does not index past its end.
  for (unsigned I = 0; I != std::min(Inst.Operands.NumDefs, Inst.Operands.size()); ++I)
    NumResults -= CDP.hasDefaultValues(Inst.Operands[I].OperandRec);
  return NumResults + (Inst.HasOneImplicitDefWithKnownVT(CDP.getTarget()) != MVT::Other);
}

} // namespace

TreePattern::TreePattern(const Record* TheRecord, const ListInit* RawPat, bool IsInput,
                         const CodeGenDAGPatterns& Database)
    : TreePattern(TheRecord, IsInput, Database) {
  for (const Init* Element : *RawPat)
    Trees.push_back(ParseTreePattern(Element, ""));
}

TreePattern::TreePattern(const Record* TheRecord, const DagInit* Pat, bool IsInput,
                         const CodeGenDAGPatterns& Database)
    : TreePattern(TheRecord, IsInput, Database) {
  Trees.push_back(ParseTreePattern(Pat, ""));
}

// The operator of Values is ignored: its arguments become the operands of Placeholder, and
// checkOperator does not run on either record.
TreePattern::TreePattern(const Record* TheRecord, const Record* Placeholder, const DagInit* Values,
                         const CodeGenDAGPatterns& Database)
    : TreePattern(TheRecord, /*IsInput=*/false, Database) {
  Trees.push_back(buildOperatorNode(Placeholder, parseArguments(Values)));
}

// Reporting an error does not end the parse here. Each path still returns a node, so the caller
// can go on and further mistakes in the same pattern are reported too.
TreePatternNode* TreePattern::ParseTreePattern(const Init* Value, StringRef OpName) {
  if (const auto* Dag = dyn_cast<DagInit>(Value))
    return parseDag(Dag, OpName);
  if (const Record* R = getDefOrNull(Value))
    return parseRecordReference(R, OpName);

  if (isa<BitsInit>(Value)) {
    // The recursion is one step deep, since an integer ends in the leaf case below. Constant bits
    // therefore follow the rules of integers, including the one against names.
    if (const auto* Number = dyn_cast<IntInit>(Value->convertInitializerTo(&IntRecTy::Shared)))
      return ParseTreePattern(Number, OpName);
    error("Bits value must be constants!");
    return Database.makeLeaf(Value);
  }

  TreePatternNode* Leaf = Database.makeLeaf(Value);
  if (isa<UnsetInit>(Value)) {
    if (OpName.empty())
      error("'?' argument requires a name to match with operand list");
    Args.push_back(OpName.str());
    Leaf->setName(OpName);
  } else if (!isa<IntInit>(Value)) {
    Value->dump();
    error("Pattern has unexpected init kind!");
  } else if (!OpName.empty()) {
    error("Constant int argument should not have a name!");
  }
  return Leaf;
}

TreePatternNode* TreePattern::parseRecordReference(const Record* R, StringRef OpName) {
  // A bare node or fragment is short for one without operands.
  if (Database.getRoles(R).has(Role::SDNode, Role::PatFrag))
    return parseDag(DagInit::get(R->getDefInit(), "", {}, {}), OpName);

  // Names are appended as the leaves are met, depth first and left to right. An operand list
  // node:$a, node:$b thus adds "a" and then "b".
  if (R->getName() == "node" && !OpName.empty())
    Args.push_back(OpName.str());
  TreePatternNode* Leaf = Database.makeLeaf(R->getDefInit());
  Leaf->setName(OpName);
  return Leaf;
}

TreePatternNode* TreePattern::parseDag(const DagInit* Dag, StringRef OpName) {
  // Lives until this function returns, so it spans the parsing of all nested arguments, each
  // nested dag adding a level of its own.
  const PatternLevel Level(TheRecord);
  const Record* Operator = getDefOrNull(Dag->getOperator());
  if (!Operator) {
    error("Pattern has unexpected operator type!");
    return Database.makeLeaf(Dag);
  }
  // Casts have to leave before checkOperator, which does not know value types and would report
  // them as unrecognized.
  if (Database.getRoles(Operator).has(Role::ValueType))
    return parseCast(Dag, Operator, OpName);

  checkOperator(Operator);
  TreePatternNode* N = buildOperatorNode(Operator, parseArguments(Dag));
  // A name can come from the dag itself or from its place in the enclosing dag. Either one alone
  // is used; if both are given, the error is reported and the dag's own name is kept.
  if (!OpName.empty() && !Dag->getName().empty())
    error("Node '" + Operator->getName() + "' cannot be named both $" + Dag->getName() + " and $" +
          OpName + "!");
  N->setName(Dag->getName().empty() ? OpName : StringRef(Dag->getName()));
  return N;
}

/// A cast such as (i32 x) adds no node; it narrows the type of its operand.
TreePatternNode* TreePattern::parseCast(const DagInit* Dag, const Record* Type, StringRef OpName) {
  // With two or more operands the error is reported and parsing goes on with the first; with none
  // there is nothing to narrow, and the dag becomes a leaf.
  if (Dag->getNumArgs() != 1)
    error("Type cast only takes one operand!");
  if (Dag->getNumArgs() == 0)
    return Database.makeLeaf(Dag);

  TreePatternNode* N = ParseTreePattern(Dag->getArg(0), Dag->getArgName(0));
  if (requireOneResult(N))
    N->UpdateNodeType(0, getValueType(Type), *this);
  // The operand was parsed under its own name inside the cast. A name on the cast itself is
  // reported and not put on the node.
  if (!OpName.empty())
    error("ValueType cast should not have a name!");
  return N;
}

std::vector<TreePatternNode*> TreePattern::parseArguments(const DagInit* Dag) {
  std::vector<TreePatternNode*> Children;
  Children.reserve(Dag->getNumArgs());
  for (const auto [Value, Name] : Dag->getNamedArgs())
    Children.push_back(ParseTreePattern(Value, Name));
  return Children;
}

// Only reports; the caller builds the node regardless. Fragments are accepted on both sides, while
// in an output pattern a selection node passes only if its name is in OperandNodes.
void TreePattern::checkOperator(const Record* Operator) {
  const RecordRoles Roles = Database.getRoles(Operator);
  const StringRef Name = Operator->getName();
  if (!Roles.has(Role::PatFrag, Role::SDNode, Role::Instruction, Role::SDNodeXForm, Role::Intrinsic,
                 Role::ComplexPattern, Role::Set, Role::Implicit))
    error("Unrecognized node '" + Name + "'!");

  if (IsInputPattern) {
    if (Roles.has(Role::Instruction, Role::SDNodeXForm))
      error("Cannot use '" + Name + "' in an input pattern!");
  } else if (Roles.has(Role::Intrinsic) ||
             (Roles.has(Role::SDNode) && !std::ranges::count(OperandNodes, Name))) {
    error("Cannot use '" + Name + "' in an output pattern!");
  }
}

TreePatternNode* TreePattern::buildOperatorNode(const Record* Operator,
                                                std::vector<TreePatternNode*> Children) {
  // Must be counted before Operator is replaced below: the result count belongs to the intrinsic,
  // not to the general node that stands for it.
  const unsigned NumResults = GetNumNodeResults(Operator);
  const RecordRoles Roles = Database.getRoles(Operator);
  if (Roles.has(Role::Intrinsic)) {
    // The intrinsic's number becomes the first child, so operands a and b end up as children 1 and
    // 2 behind it.
    const Init* Number = IntInit::get(Database.getIntrinsicID(Operator));
    Children.insert(Children.begin(), Database.makeLeaf(Number));
    Operator = getNodeForIntrinsic(Database.getIntrinsic(Operator), Database);
  } else if (Roles.has(Role::ComplexPattern)) {
    checkComplexPatternOperands(Operator, Children);
  }
  return Database.makeOperatorNode(Operator, Children, NumResults);
}

/// A name stands for one result of one selection function, wherever it occurs.
void TreePattern::checkComplexPatternOperands(const Record* Operator,
                                              ArrayRef<TreePatternNode*> Children) {
  for (unsigned I = 0; I != Children.size(); ++I) {
    if (!Children[I]->hasName())
      error("All arguments to a ComplexPattern must be named");
    const std::pair Place(Operator, I);
    // try_emplace keeps the first place stored for a name. If $x was operand 0 of P, meeting it
    // there again passes, but as operand 1 of P or in another ComplexPattern it is an error.
    if (ComplexPatternOperands.try_emplace(Children[I]->getName(), Place).first->second != Place)
      error(
          "All ComplexPattern operands must appear consistently: in the same order in just one "
          "ComplexPattern instance.");
  }
}

unsigned TreePattern::GetNumNodeResults(const Record* Operator) {
  const RecordRoles Roles = Database.getRoles(Operator);
  if (Roles.has(Role::Set, Role::Implicit))
    return 0;
  if (Roles.has(Role::Intrinsic))
    return Database.getIntrinsic(Operator).IS.RetVTs.size();
  if (Roles.has(Role::SDNode)) {
    const unsigned NumResults = Database.getSDNodeInfo(Operator).getNumResults();
    // A count of 65535 still passes; 65536 stops the run before a node of that size is made.
    if (NumResults > MaxNodeResults)
      PrintFatalError(Operator,
                      "The number of results of '" + Operator->getName() + "' is out of range");
    return NumResults;
  }
  if (Roles.has(Role::PatFrag))
    return getNumFragmentResults(Operator);
  if (Roles.has(Role::Instruction))
    return getNumInstructionResults(Operator, Database);
  // parseDag turns casts away earlier, but a value type can still arrive here as the operator of a
  // fragment's body.
  if (Roles.has(Role::SDNodeXForm, Role::ValueType, Role::ComplexPattern))
    return 1;
  Operator->dump();
  // An operator without a known role ends here even though checkOperator has only reported it, as
  // there is no count to build the node with.
  PrintFatalError("Unhandled node in GetNumNodeResults");
}

unsigned TreePattern::getNumFragmentResults(const Record* Fragment) {
  if (const TreePattern* Parsed = Database.findPatternFragment(Fragment))
    return Parsed->getOnlyTree()->getNumTypes();

  // A fragment may be used before it is parsed; the operator of its body knows the answer then.
  if (std::ranges::count(FragmentsBeingCounted, Fragment)) {
    // If A's body starts with B and B's with A, counting A reaches A again while it is still on
    // the list. Returning 1 ends the recursion.
    error("'" + Fragment->getName() + "' fragment is recursive!");
    return 1;
  }
  // Only the outermost operator of the body matters for the count; its arguments are not looked
  // at.
  const Record* Operator = getDefOrNull(Fragment->getValueAsDag(Fields::Fragment)->getOperator());
  if (!Operator)
    return 1; // Parsing the fragment will report it, and make it a leaf.
  const PatternLevel Level(TheRecord);
  FragmentsBeingCounted.push_back(Fragment);
  const unsigned NumResults = GetNumNodeResults(Operator);
  // The list holds just the chain being counted now. Without this pop, a second, harmless use of
  // the fragment would be reported as recursive.
  FragmentsBeingCounted.pop_back();
  return NumResults;
}

} // namespace vorn
