// Type inference over whole patterns, and the reporting of their errors.

#include "Patterns/TreePattern.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>

namespace vorn {
namespace {

/// Whether the node is a bit cast of a value to the type that it already has.
bool isIdleBitcast(const TreePatternNode* N, TreePattern& TP) {
  const Record* Bitconvert = TP.getDatabase().getBitconvertNode();
  // A named cast stays: the groups of named nodes point to it, and its name would be lost from the
  // tree.
  if (N->isLeaf() || N->getOperator() != Bitconvert || N->hasName() || N->getNumTypes() == 0 ||
      !N->hasTypeSet(0))
    return false;
  if (N->getNumChildren() == 0) {
    TP.error("bitconvert node requires an operand!");
    return false;
  }
  const TreePatternNode* Value = N->getChild(0);
  return Value->getNumTypes() != 0 && Value->getExtType(0) == N->getExtType(0);
}

/// Removes idle bit casts, which the compiler never builds; true if there were any.
bool SimplifyTree(TreePatternNode*& N, TreePattern& TP) {
  bool MadeChange = false;
  // N refers to the caller's pointer, so a removed root is replaced there. The loop peels off a
  // whole chain: two nested casts of a value that all have one type leave just the value.
  for (; isIdleBitcast(N, TP); MadeChange = true)
    N = N->getChild(0);
  for (unsigned I = 0; I != N->getNumChildren(); ++I) {
    TreePatternNode* Child = N->getChild(I);
    // A leaf is no bit cast and has nothing below it; most children are leaves.
    if (Child->isLeaf())
      continue;
    MadeChange |= SimplifyTree(Child, TP);
    // Child is a local copy of the pointer, so a replaced node must be written back to its parent.
    N->setChild(I, Child);
  }
  return MadeChange;
}

} // namespace

TreePattern::TreePattern(const Record* TheRecord, bool IsInput, const CodeGenDAGPatterns& Database)
    : TheRecord(TheRecord), Database(Database), IsInputPattern(IsInput) {}

TreePattern::TreePattern(const Record* TheRecord, TreePatternNode* Pat, bool IsInput,
                         const CodeGenDAGPatterns& Database)
    : TreePattern(TheRecord, IsInput, Database) {
  Trees.push_back(Pat);
}

void TreePattern::InlinePatternFragments() {
  for (TreePatternNode*& Tree : Trees)
    if (TreePatternNode* Inlined = Tree->InlinePatternFragments(*this))
      Tree = Inlined;
}

const TreePattern::NamedNodeMap& TreePattern::getNamedNodesMap() {
  // The groups are built on first use and kept while there are any. Trees must therefore have
  // their fragments inlined before this is called, or the nodes that inlining brings in are not
  // grouped.
  if (Names.empty())
    for (TreePatternNode* Tree : Trees)
      ComputeNamedNodes(Tree);
  return Names;
}

void TreePattern::ComputeNamedNodes(TreePatternNode* N) {
  // A node is added before its children, and the trees are walked in order, so the front of a
  // group is the node met first.
  if (N->hasName())
    Names.add(N->getName(), N);
  for (TreePatternNode* Child : N->getChildren())
    ComputeNamedNodes(Child);
}

// Repeats until a whole pass changes nothing, since a type learned at one node can narrow others
// through constraints or shared names. Without InNamedTypes the pattern stands alone; with it,
// each name must also occur in the input. False means that some type is still open.
bool TreePattern::InferAllTypes(const NamedNodeMap* InNamedTypes) {
  const NamedNodeMap& Groups = getNamedNodesMap();
  for (bool MadeChange = true; MadeChange;) {
    MadeChange = false;
    for (TreePatternNode*& Tree : Trees) {
      MadeChange |= Tree->ApplyTypeConstraints(*this, /*NotRegisters=*/false);
      // Casts are tested after the constraints, which may just have given a cast the type of its
      // operand.
      MadeChange |= SimplifyTree(Tree, *this);
    }

    bool Missing = false;
    Groups.forEach([&](const NamedNodes::Group& Group) {
      if (InNamedTypes) {
        const NamedNodes::Group* Input = InNamedTypes->find(Group.Name);
        if (!Input) {
          error("Node '" + Group.Name + "' in output pattern but not input pattern");
          Missing = true;
          return false;
        }
        // Only the first input node of the name is asked, so the input pattern should be inferred
        // before the output; that gives its group one type.
        MadeChange |= takeTypeFromInput(Group.Nodes, Input->Nodes.front());
      }
      MadeChange |= unifyTypes(Group.Nodes);
      return true;
    });
    // Here true does not mean that the types are known, only that the failure has already been
    // reported. Callers can tell the cases apart by hasError.
    if (Missing)
      return true;
  }
  return std::ranges::none_of(Trees, &TreePatternNode::ContainsUnresolvedType);
}

bool TreePattern::takeTypeFromInput(ArrayRef<TreePatternNode*> Nodes,
                                    const TreePatternNode* InputNode) {
  bool MadeChange = false;
  for (TreePatternNode* N : Nodes) {
    // A result that is just a register may have another type than the input: a free bit cast.
    if (N == Trees.front() && N->isLeafOf(Role::RegisterClass, Role::RegisterOperand))
      continue;
    if (!requireOneResult(N) || !requireOneResult(InputNode))
      return false;
    // Types flow one way, from the input to this pattern; the input node is never narrowed.
    MadeChange |= N->UpdateNodeType(0, InputNode->getExtType(0), *this);
  }
  return MadeChange;
}

bool TreePattern::unifyTypes(ArrayRef<TreePatternNode*> Nodes) {
  bool MadeChange = false;
  // Neighbours are unified in pairs, so a type may need several passes to travel back. If only the
  // last of three nodes has a known type, the first pass gives it to the second node, and that
  // change brings on another pass, which gives it to the first.
  for (size_t I = 1; I < Nodes.size(); ++I) {
    // Reporting no change after the error keeps this group from asking for another pass.
    if (!requireOneResult(Nodes[I - 1]) || !requireOneResult(Nodes[I]))
      return false;
    MadeChange |= Nodes[I - 1]->getExtType(0).unifyWith(Nodes[I]->getExtType(0), *this);
  }
  return MadeChange;
}

void TreePattern::reportMissingResult(const TreePatternNode* N) {
  error("Node '" + N->getOperator()->getName() + "' has no result, but is used as a value!");
}

bool TreePattern::requireOneResult(const TreePatternNode* N) {
  // Two or more results are reported here, and none at all by requireResult. Only a count of
  // exactly one gives true.
  if (N->getNumTypes() > 1)
    error("Node '" + N->getOperator()->getName() + "' has " + Twine(N->getNumTypes()) +
          " results, but is used as one value!");
  return requireResult(N) && N->getNumTypes() == 1;
}

void TreePattern::error(const Twine& Msg) {
  // Only the first error is printed, together with the whole pattern, as later ones may just
  // follow from it. Control returns to the caller, which must cope with the ill-formed node.
  if (HasError)
    return;
  dump();
  PrintError(TheRecord, "In " + TheRecord->getName() + ": " + Msg);
  HasError = true;
}

void TreePattern::print(raw_ostream& OS) const {
  OS << TheRecord->getName();
  if (!Args.empty())
    OS << '(' << join(Args, ", ") << ')';
  OS << ": ";

  // The brackets appear only around several trees; a single one follows the colon and a tab on the
  // same line.
  if (Trees.size() > 1)
    OS << "[\n";
  for (const TreePatternNode* Tree : Trees)
    OS << '\t' << *Tree << '\n';
  if (Trees.size() > 1)
    OS << "]\n";
}

void TreePattern::dump() const { print(errs()); }

} // namespace vorn
