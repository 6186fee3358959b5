// The patterns that are written on instructions.

#include "Patterns/CodeGenDAGPatterns.h"

#include "Patterns/PatternErrors.h"
#include "Patterns/PatternOperands.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Debug.h"

#include <algorithm>
#include <memory>
#include <ranges>
#include <utility>

#define DEBUG_TYPE "dag-patterns"

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey Pattern("Pattern");
} // namespace Fields

/// The trees of the instruction's pattern; null if it has none or it is switched off.
const ListInit* getPatternList(const Record* Def) {
  const auto* List = dyn_cast<ListInit>(Def->getValueInit(Fields::Pattern));
  if (!List || List->empty())
    return nullptr;
  for (const Init* Element : *List) {
    const auto* Dag = dyn_cast<DagInit>(Element);
    if (!Dag)
      reportFatalPatternError(Def, "Every element of Pattern must be a dag!");
    if (hasNullFragReference(Dag, Def))
      return nullptr;
  }
  return List;
}

DAGInstruction describeWithoutPattern(const CodeGenInstruction& Inst) {
  std::vector<const Record*> Results, Operands;
  for (const CGIOperandList::OperandInfo& Op : Inst.Operands)
    (Results.size() < Inst.Operands.NumDefs ? Results : Operands).push_back(Op.OperandRec);
  return {nullptr, std::move(Results), std::move(Operands), {}};
}

/// A leaf may describe an operand by the operand's own record, by a type or by a complex pattern.
bool operandClassMatches(const CGIOperandList::OperandInfo& Op, const TreePatternNode* Leaf) {
  return Leaf->getRecord() == Op.OperandRec || Leaf->is(Role::ValueType, Role::ComplexPattern);
}

/// Pairs the operand list of an instruction with the inputs and outputs of its typed pattern.
class OperandBinder {
public:
  OperandBinder(const CodeGenInstruction& Inst, TreePattern& Pattern)
      : Inst(Inst), Pattern(Pattern), CDP(Pattern.getDatabase()) {}

  /// The instruction applied to the pattern's inputs; null after an error that leaves none.
  TreePatternNode* bind() {
    return findOperands() && bindResults() && bindInputs() ? buildResultTree() : nullptr;
  }

  /// The description of the bound instruction, which takes over the pattern.
  DAGInstruction finish(std::unique_ptr<TreePattern> Owner) {
    return {std::move(Owner), std::move(Results), std::move(Operands),
            std::move(Found.ImplicitResults)};
  }

private:
  bool findOperands();
  bool bindResults();
  bool bindInputs();
  TreePatternNode* buildResultTree();

  /// Reports an error of the pattern and returns false.
  bool refuse(const Twine& Message) {
    Pattern.error(Message);
    return false;
  }

  const CodeGenInstruction& Inst;
  TreePattern& Pattern;
  const CodeGenDAGPatterns& CDP;

  PatternOperands Found; ///< Those that are not bound yet.
  std::vector<const Record*> Results, Operands;
  std::vector<const TreePatternNode*> Destinations;
  std::vector<TreePatternNode*> ResultOperands;
};

bool OperandBinder::findOperands() {
  for (TreePatternNode* Tree : Pattern.getTrees()) {
    if (Tree->getNumTypes() != 0)
      Pattern.error("Top-level forms in instruction pattern should have void types, has types " +
                    join(Tree->getExtTypes(), ", ", &EEVT::TypeSet::getName));
    FindPatternInputsAndOutputs(Pattern, Tree, Found);
  }
  if (!Pattern.getArgList().empty())
    return refuse("Only a fragment can have an argument such as $" + Pattern.getArgName(0) + "!");

  // Both of these have been reported, and leave nothing to match.
  const TreePatternNode* First = Pattern.getTree(0);
  return !First->isLeaf() && !(First->isOperatorOf(Role::Set) && First->getNumChildren() == 0);
}

/// The destinations of `set` must be the first operands.
bool OperandBinder::bindResults() {
  while (!Found.Results.empty()) {
    if (Results.size() == Inst.Operands.size())
      return refuse("'" + Found.Results.firstName() + "' set but does not appear in operand list!");
    const CGIOperandList::OperandInfo& Op = Inst.Operands[Results.size()];
    const TreePatternNode* Destination = Found.Results.take(Op.Name);
    if (!Destination)
      return refuse("Operand $" + Op.Name + " does not exist in operand list!");
    if (!operandClassMatches(Op, Destination))
      Pattern.error("Operand $" + Op.Name + " class mismatch!");
    Results.push_back(Op.OperandRec);
    Destinations.push_back(Destination);
  }
  return true;
}

bool OperandBinder::bindInputs() {
  for (const CGIOperandList::OperandInfo& Op : Inst.Operands | std::views::drop(Results.size())) {
    const TreePatternNode* Input = Found.Inputs.take(Op.Name);
    if (!Input && CDP.hasDefaultValues(Op.OperandRec))
      continue;
    if (!Input)
      return refuse("Operand $" + Op.Name + " does not appear in the instruction pattern");
    if (Input->isLeaf() && !operandClassMatches(Op, Input))
      Pattern.error("Operand $" + Op.Name +
                    "'s register class disagrees between the operand and pattern");
    Operands.push_back(Op.OperandRec);

    TreePatternNode* Copy = Input->clone(CDP.getNodePool());
    Copy->clearPredicateFns();
    ResultOperands.push_back(hoistTransform(Copy, CDP));
  }
  if (!Found.Inputs.empty())
    Pattern.error("Input operand $" + Found.Inputs.firstName() +
                  " occurs in pattern but not in operands list!");
  return true;
}

TreePatternNode* OperandBinder::buildResultTree() {
  const unsigned NumResults = Pattern.GetNumNodeResults(Inst.TheDef);
  if (Results.size() > Inst.Operands.NumDefs) {
    Pattern.error("Cannot set $" + Inst.Operands[Inst.Operands.NumDefs].Name +
                  ", which is an input operand!");
    return nullptr;
  }
  if (Results.size() > NumResults) {
    Pattern.error("Cannot set an output operand that has default values!");
    return nullptr;
  }

  TreePatternNode* Tree = CDP.makeOperatorNode(Inst.TheDef, ResultOperands, NumResults);
  for (unsigned I = 0; I != Destinations.size(); ++I)
    Tree->setType(I, Destinations[I]->getExtType(0));
  return Tree;
}

} // namespace

void CodeGenDAGPatterns::ParseInstructions() {
  std::vector<const Record*> WithPattern;
  for (const Record* Def : Records.getAllDerivedDefinitions("Instruction")) {
    const CodeGenInstruction& Inst = Target.getInstruction(Def);
    const ListInit* List = getPatternList(Def);
    if (List && parseInstructionPattern(Inst, List))
      WithPattern.push_back(Def);
    else
      Facts[Def].Instruction = std::make_unique<DAGInstruction>(describeWithoutPattern(Inst));
  }

  std::ranges::sort(WithPattern, LessRecordByID());
  for (const Record* Def : WithPattern) {
    const DAGInstruction& Inst = getInstruction(Def);
    // Nothing changes an instruction's pattern once it is typed, so the value that it sets is
    // shared rather than copied.
    TreePatternNode* Source = Inst.getPattern()->getTree(0);
    if (Source->isOperatorOf(Role::Set))
      Source = Source->getChildren().back();
    AddPatternToMatch(*Inst.getPattern(),
                      {Def, Source, Inst.getResultPattern(), Inst.getImplicitResults()});
  }
}

/// Enters the instruction into `Facts`, unless an error leaves its pattern unusable.
bool CodeGenDAGPatterns::parseInstructionPattern(const CodeGenInstruction& Inst,
                                                 const ListInit* List) {
  auto Pattern = std::make_unique<TreePattern>(Inst.TheDef, List, /*IsInput=*/true, *this);
  // The trace shows an abandoned pattern too, as it stands.
  const auto Abandon = [&] {
    DEBUG(Pattern->dump());
    return false;
  };
  Pattern->InlinePatternFragments();
  if (Pattern->hasError())
    return Abandon();
  if (!Pattern->InferAllTypes())
    Pattern->error("Could not infer all types in pattern!");

  OperandBinder Binder(Inst, *Pattern);
  TreePatternNode* ResultTree = Binder.bind();
  if (!ResultTree)
    return Abandon();

  // The result tree applies the instruction itself, so it can be typed only once that is entered.
  // The slot is taken once the binder is done, so that nothing it looks up can move the table.
  auto Finished = std::make_unique<DAGInstruction>(Binder.finish(std::move(Pattern)));
  DAGInstruction& Entry = *Finished;
  Facts[Inst.TheDef].Instruction = std::move(Finished);
  TreePattern Result(Inst.TheDef, ResultTree, /*IsInput=*/false, *this);
  Result.InferAllTypes(&Entry.getPattern()->getNamedNodesMap());
  Entry.getPattern()->forgetNamedNodes();
  Entry.setResultPattern(Result.getOnlyTree());
  DEBUG(Entry.getPattern()->dump());
  return true;
}

} // namespace vorn
