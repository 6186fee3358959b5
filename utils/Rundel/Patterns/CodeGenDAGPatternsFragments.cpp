// The pieces that patterns are completed with: fragments, and the default values of operands.

#include "Patterns/CodeGenDAGPatterns.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Debug.h"

#include <algorithm>
#include <set>

#define DEBUG_TYPE "dag-patterns"

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey DefaultOps("DefaultOps");
const FieldKey Fragment("Fragment");
const FieldKey OperandTransform("OperandTransform");
const FieldKey Operands("Operands");
} // namespace Fields

bool isOperandListOperator(const Init* Operator) {
  const Record* R = getDefOrNull(Operator);
  return R && (R->getName() == "ops" || R->getName() == "outs" || R->getName() == "ins");
}

/// Checks that "Operands" lists exactly the arguments that the body uses, and takes its order.
void readFormalArguments(TreePattern& Fragment) {
  std::vector<std::string>& Args = Fragment.getArgList();
  std::set<std::string> Unlisted(Args.begin(), Args.end());
  if (Unlisted.contains(""))
    Fragment.error("Cannot have unnamed 'node' values in pattern fragment!");

  const DagInit* Operands = Fragment.getRecord()->getValueAsDag(Fields::Operands);
  if (!isOperandListOperator(Operands->getOperator()))
    Fragment.error("Operands list should start with '(ops ... '!");

  Args.clear();
  for (const auto [Value, Name] : Operands->getNamedArgs()) {
    const Record* R = getDefOrNull(Value);
    if (!R || R->getName() != "node")
      Fragment.error("Operands list should all be 'node' values.");
    if (Name.empty())
      Fragment.error("Operands list should have names for each operand!");
    if (!Unlisted.erase(Name))
      Fragment.error("'" + Name + "' does not occur in pattern or was multiply specified!");
    Args.push_back(Name);
  }
  if (!Unlisted.empty())
    Fragment.error("Operands list does not contain an entry for operand '" + *Unlisted.begin() +
                   "'!");
}

/// Expands and types a fragment as far as that is possible without a use. A fragment that cannot
/// be expanded keeps the tree that was parsed.
void completeFragment(TreePattern& Fragment) {
  TreePatternNode* Parsed = Fragment.getOnlyTree()->clone(Fragment.getDatabase().getNodePool());
  Fragment.InlinePatternFragments();
  if (Fragment.hasError())
    Fragment.setTree(0, Parsed);
  else
    Fragment.InferAllTypes();
  Fragment.resetError();
  DEBUG(Fragment.dump());
}

} // namespace

void CodeGenDAGPatterns::ParsePatternFragments(bool OutFrags) {
  // Fragments may use each other in any order, so all are parsed before any is expanded.
  std::vector<TreePattern*> Fragments;
  for (const Record* Def : Records.getAllDerivedDefinitions("PatFrag")) {
    if (getRoles(Def).has(Role::OutPatFrag) != OutFrags)
      continue;
    std::unique_ptr<TreePattern> Fragment = parseFragment(Def);
    Fragments.push_back(Fragment.get());
    PatternFragments[Def] = std::move(Fragment);
  }
  for (TreePattern* Fragment : Fragments)
    completeFragment(*Fragment);
}

std::unique_ptr<TreePattern> CodeGenDAGPatterns::parseFragment(const Record* Def) const {
  const bool IsInput = !getRoles(Def).has(Role::OutPatFrag);
  auto Fragment =
      std::make_unique<TreePattern>(Def, Def->getValueAsDag(Fields::Fragment), IsInput, *this);
  readFormalArguments(*Fragment);

  const TreePredicateFn Predicate(Fragment.get());
  if (!Predicate.getPredCode().empty() && !Predicate.getImmCode().empty())
    Fragment->error("A fragment cannot have both PredicateCode and ImmediateCode!");
  if (!Predicate.isAlwaysTrue())
    Fragment->getOnlyTree()->addPredicateFn(Predicate);

  const Record* Transform = Def->getValueAsDef(Fields::OperandTransform);
  if (!getSDNodeTransform(Transform).Code.empty())
    Fragment->getOnlyTree()->setTransformFn(Transform);
  return Fragment;
}

void CodeGenDAGPatterns::ParseDefaultOperands() {
  const Record* Placeholder =
      std::ranges::min(Records.getAllDerivedDefinitions("SDNode"), LessRecordByID());
  for (const Record* Def : Records.getAllDerivedDefinitions("OperandWithDefaultOps")) {
    TreePattern Values(Def, Placeholder, Def->getValueAsDag(Fields::DefaultOps), *this);
    DAGDefaultOperand Default;
    for (TreePatternNode* Value : Values.getOnlyTree()->getChildren()) {
      while (Value->ApplyTypeConstraints(Values, /*NotRegisters=*/false))
        continue;
      if (Value->ContainsUnresolvedType())
        PrintFatalError("Value #" + Twine(Default.DefaultOps.size()) +
                        " of OperandWithDefaultOps '" + Def->getName() +
                        "' doesn't have a concrete type!");
      Default.DefaultOps.push_back(Value);
    }
    DefaultOperands[Def] = std::make_unique<DAGDefaultOperand>(std::move(Default));
  }
}

} // namespace vorn
