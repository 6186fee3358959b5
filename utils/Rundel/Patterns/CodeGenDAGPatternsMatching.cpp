// `Pattern` records, and the checks by which any pattern becomes one to match.

#include "Patterns/CodeGenDAGPatterns.h"

#include "Patterns/PatternOperands.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <utility>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey PatternToMatch("PatternToMatch");
const FieldKey ResultInstrs("ResultInstrs");
} // namespace Fields

/// Gives the first instruction result that may have several types the first of them. An instruction
/// whose result only another instruction reads, in a class of several types, works with any.
bool ForceArbitraryInstResultType(TreePatternNode* N, TreePattern& TP) {
  for (TreePatternNode* Child : N->getChildren())
    if (ForceArbitraryInstResultType(Child, TP))
      return true;
  if (!N->isOperatorOf(Role::Instruction))
    return false;
  for (unsigned I = 0; I != N->getNumTypes(); ++I)
    if (N->getExtType(I).size() > 1 && N->UpdateNodeType(I, N->getExtType(I).front(), TP))
      return true;
  return false;
}

/// Types both sides of a `Pattern` record, which share their names and the types of their roots.
void inferTypesTogether(TreePattern& Source, TreePattern& Result) {
  bool SourceComplete, ResultComplete, MadeChange;
  do {
    SourceComplete = Source.InferAllTypes(&Source.getNamedNodesMap());
    ResultComplete = Result.InferAllTypes(&Source.getNamedNodesMap());

    TreePatternNode* From = Source.getOnlyTree();
    TreePatternNode* To = Result.getOnlyTree();
    MadeChange = false;
    for (unsigned I = 0; I != std::min(From->getNumTypes(), To->getNumTypes()); ++I)
      MadeChange |= From->getExtType(I).unifyWith(To->getExtType(I), Result);
    if (!MadeChange && SourceComplete && !ResultComplete)
      MadeChange = ForceArbitraryInstResultType(To, Result);
  } while (MadeChange);

  if (!SourceComplete)
    Source.error("Could not infer all types in pattern!");
  if (!ResultComplete) {
    Source.dump();
    Result.error("Could not infer all types in pattern result!");
  }
}

/// The tree to emit: the root without its name, predicates and transform, over operands whose
/// transforms have become nodes.
TreePatternNode* buildResultTree(const TreePattern& Result) {
  const CodeGenDAGPatterns& CDP = Result.getDatabase();
  TreePatternNode* Root = Result.getOnlyTree();
  TreePatternNode* Tree = Root;
  if (!Root->isLeaf()) {
    std::vector<TreePatternNode*> Operands;
    for (TreePatternNode* Child : Root->getChildren())
      Operands.push_back(hoistTransform(Child, CDP));
    Tree = CDP.makeOperatorNode(Root->getOperator(), Operands, Root->getNumTypes());
    for (unsigned I = 0; I != Root->getNumTypes(); ++I)
      Tree->setType(I, Root->getExtType(I));
  }

  TreePattern Final(Result.getRecord(), Tree, /*IsInput=*/false, CDP);
  Final.InferAllTypes();
  return Final.getOnlyTree();
}

/// An operator in the tree that no node of the compiler's graph can have; null if there is none.
const Record* findForeignOperator(const TreePatternNode* N) {
  for (const TreePatternNode* Child : N->getChildren())
    if (const Record* Operator = findForeignOperator(Child))
      return Operator;
  return N->isLeaf() || N->is(Role::SDNode, Role::ComplexPattern) ? nullptr : N->getOperator();
}

/// One name of a tree: the first node that bears it, and the number of nodes that do.
struct NameUses {
  StringRef Name;
  const TreePatternNode* First;
  unsigned Count;
};

/// The names of a tree, sorted. A pattern has a handful, for which a sorted list is the cheapest
/// set.
class NameList {
public:
  /// Reports, in pre-order, each node whose types differ from those of its name's first node.
  NameList(const TreePatternNode* Root, TreePattern& Pattern) { add(Root, Pattern); }

  ArrayRef<NameUses> uses() const { return Uses; }
  bool contains(StringRef Name) const {
    const auto Found = std::ranges::lower_bound(Uses, Name, {}, &NameUses::Name);
    return Found != Uses.end() && Found->Name == Name;
  }

private:
  void add(const TreePatternNode* N, TreePattern& Pattern) {
    if (N->hasName()) {
      const StringRef Name = N->getName();
      auto Place = std::ranges::lower_bound(Uses, Name, {}, &NameUses::Name);
      if (Place == Uses.end() || Place->Name != Name)
        Place = Uses.insert(Place, {Name, N, 0});
      ++Place->Count;
      if (Place->First->getExtTypes() != N->getExtTypes())
        Pattern.error("repetition of value: $" + Name +
                      " where different uses have different types!");
    }
    for (const TreePatternNode* Child : N->getChildren())
      add(Child, Pattern);
  }

  SmallVector<NameUses, 8> Uses;
};

void checkNames(TreePattern& Pattern, const PatternToMatch& PTM) {
  const NameList SourceNames(PTM.getSrcPattern(), Pattern);
  const NameList ResultNames(PTM.getDstPattern(), Pattern);
  for (const NameUses& Uses : ResultNames.uses())
    if (!SourceNames.contains(Uses.Name))
      Pattern.error("Pattern has input without matching name in output: $" + Uses.Name);

  // A name that occurs twice ties two values together, which is use enough.
  for (const NameUses& Uses : SourceNames.uses())
    if (Uses.Count == 1 && !ResultNames.contains(Uses.Name))
      Pattern.error("Pattern has dead named input: $" + Uses.Name);
}

} // namespace

void CodeGenDAGPatterns::ParsePatterns() {
  for (const Record* Def : Records.getAllDerivedDefinitions("Pattern"))
    parsePattern(Def);
}

void CodeGenDAGPatterns::parsePattern(const Record* Def) {
  const DagInit* SourceDag = Def->getValueAsDag(Fields::PatternToMatch);
  if (hasNullFragReference(SourceDag, Def))
    return;
  TreePattern Source(Def, SourceDag, /*IsInput=*/true, *this);
  Source.InlinePatternFragments();

  const ListInit* ResultList = Def->getValueAsListInit(Fields::ResultInstrs);
  if (ResultList->empty())
    return;
  TreePattern Result(Def, ResultList, /*IsInput=*/false, *this);
  Result.InlinePatternFragments();
  if (Result.getNumTrees() != 1)
    Result.error("Cannot handle instructions producing instructions with temporaries yet!");
  if (Source.hasError() || Result.hasError())
    return;

  inferTypesTogether(Source, Result);
  PatternOperands Found;
  FindPatternInputsAndOutputs(Source, Source.getOnlyTree(), Found);
  TreePatternNode* ResultTree = buildResultTree(Result);
  AddPatternToMatch(Source,
                    {Def, Source.getOnlyTree(), ResultTree, std::move(Found.ImplicitResults)});
}

/// `Pattern` receives the errors.
void CodeGenDAGPatterns::AddPatternToMatch(TreePattern& Pattern, PatternToMatch PTM) {
  const TreePatternNode* Source = PTM.getSrcPattern();
  // A bare operand at the root, as an idle bit cast leaves behind, would stand for every node.
  if (!Pattern.hasError() && Source->isLeaf() && !Source->isIntegerLeaf() &&
      !Source->is(Role::ComplexPattern, Role::CondCode))
    return PrintWarning(
        Pattern.getRecord(),
        "Pattern dropped: its source is a bare operand, which would match any node");
  if (std::string Reason; !Source->canPatternMatch(Reason, *this))
    return PrintWarning(Pattern.getRecord(), "Pattern can never match: " + Reason);
  if (const Record* Operator = findForeignOperator(Source))
    return Pattern.error("Cannot match '" + Operator->getName() +
                         "', which is not a selection node!");

  const ComplexPattern* Complex = Source->getComplexPatternInfo(*this);
  if (Complex && Complex->getRootNodes().empty())
    Pattern.error("ComplexPattern at root must specify list of opcodes it could match");
  checkNames(Pattern, PTM);
  PatternsToMatch.push_back(std::move(PTM));
}

} // namespace vorn
