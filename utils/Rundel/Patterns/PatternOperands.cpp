// Finding and checking the inputs and outputs of source patterns.

#include "Patterns/PatternOperands.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "Patterns/PatternErrors.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {

/// Records the node if it is an input, and returns whether it is one.
bool HandleUse(TreePattern& Pattern, TreePatternNode* N, PatternOperands& Found) {
  // An unnamed register class or register operand is an error, because inputs are tracked by name
  // alone. Any other unnamed node is simply no input.
  if (!N->hasName()) {
    if (N->isLeafOf(Role::RegisterClass, Role::RegisterOperand))
      Pattern.error("Input " + N->getRecord()->getName() + " must be named!");
    return false;
  }
  if (!N->getRecord()) {
    Pattern.error("Input $" + N->getName() + " must be an identifier!");
    return false;
  }
  // A srcvalue is no input even when it has a name, so the caller refuses a transform function on
  // it.
  if (N->getRecord()->getName() == "srcvalue")
    return false;

  // The first node of a name stays in the table, and later ones are only compared with it. They
  // count as inputs too, so the result is true for them even after an error.
  const auto [First, IsFirst] = Found.Inputs.tryEmplace(N->getName(), N);
  if (IsFirst)
    return true;
  // In the pattern of an instruction a name may recur only if its first node has no children.
  // Other records may repeat a named node with operands, as long as record and types agree.
  if (First->getRecord() != N->getRecord() || First->getExtTypes() != N->getExtTypes())
    Pattern.error("All $" + N->getName() + " inputs must agree with each other");
  else if (First->getNumChildren() != 0 &&
           Pattern.getDatabase().getRoles(Pattern.getRecord()).has(Role::Instruction))
    Pattern.error("Input $" + N->getName() + " has operands, so it can be used only once!");
  return true;
}

void handleImplicitDef(TreePattern& Pattern, const TreePatternNode* Def, PatternOperands& Found) {
  if (!Def->isLeafOf(Role::Register))
    Pattern.error("implicitly defined value should be a register!");
  // Since error returns, an ill-formed definition gets here as well. One without a leaf record is
  // skipped, which keeps null out of the list.
  if (const Record* R = Def->getLeafRecord())
    Found.ImplicitResults.push_back(R);
}

void handleDestination(TreePattern& Pattern, TreePatternNode* Dest, PatternOperands& Found) {
  if (Dest->isLeafOf(Role::RegisterClass, Role::ValueType, Role::RegisterOperand,
                     Role::PointerLikeRegClass)) {
    if (!Dest->hasName())
      Pattern.error("set destination must have a name!");
    // On a duplicate the later node replaces the earlier one, and the walk goes on after the
    // error.
    if (!Found.Results.insertOrAssign(Dest->getName(), Dest))
      Pattern.error("cannot set '" + Dest->getName() + "' multiple times");
  } else if (Dest->isLeafOf(Role::Register)) {
    Found.ImplicitResults.push_back(Dest->getRecord());
  } else {
    Pattern.error("set destination should be a register!");
  }
}

void handleSet(TreePattern& Pattern, const TreePatternNode* Set, PatternOperands& Found) {
  // This test also keeps the unsigned count minus one below from wrapping round.
  if (Set->getNumChildren() == 0)
    return Pattern.error("set requires operands!");
  if (Set->getTransformFn())
    Pattern.error("Cannot specify a transform function on a set node!");
  // The last child is the source, and those before it are destinations. Of the three children in
  // (set $a, $b, (op $x)), slice(0, 2) gives $a and $b, and the walk then continues in (op $x).
  for (TreePatternNode* Dest : Set->getChildren().slice(0, Set->getNumChildren() - 1))
    handleDestination(Pattern, Dest, Found);
  FindPatternInputsAndOutputs(Pattern, Set->getChildren().back(), Found);
}

} // namespace

void FindPatternInputsAndOutputs(TreePattern& Pattern, TreePatternNode* Tree,
                                 PatternOperands& Found) {
  // The children of set and implicit are destinations or registers, so both are handled before the
  // general walk could take them for inputs.
  if (Tree->isOperatorOf(Role::Set))
    return handleSet(Pattern, Tree, Found);
  if (Tree->isOperatorOf(Role::Implicit)) {
    for (const TreePatternNode* Def : Tree->getChildren())
      handleImplicitDef(Pattern, Def, Found);
    return;
  }

  for (TreePatternNode* Child : Tree->getChildren()) {
    if (Child->getNumTypes() == 0)
      Pattern.error("Cannot have void nodes inside of patterns!");
    FindPatternInputsAndOutputs(Pattern, Child, Found);
  }
  // HandleUse stands first in the condition because it must run for each node, with or without a
  // transform.
  if (!HandleUse(Pattern, Tree, Found) && Tree->getTransformFn())
    Pattern.error("Cannot specify a transform function for a non-input value!");
}

TreePatternNode* hoistTransform(TreePatternNode* N, const CodeGenDAGPatterns& CDP) {
  const Record* Transform = N->getTransformFn();
  if (!Transform)
    return N;
  // N itself is changed, so whoever else holds it sees it without the transform. Leaving the
  // transform on would state it twice, on N and in the new parent.
  N->setTransformFn(nullptr);
  return CDP.makeOperatorNode(Transform, {N}, N->getNumTypes());
}

bool hasNullFragReference(const DagInit* Dag, const Record* Owner) {
  const PatternLevel Level(Owner);
  const Record* Operator = getDefOrNull(Dag->getOperator());
  if (!Operator)
    return false;
  return Operator->getName() == "null_frag" ||
         std::ranges::any_of(Dag->getArgs(), [&](const Init* Arg) {
           // Only nested dags are searched. A null_frag that is a plain argument, not an operator,
           // does not count.
           return isa<DagInit>(Arg) && hasNullFragReference(cast<DagInit>(Arg), Owner);
         });
}

} // namespace vorn
