// Replacing the uses of pattern fragments by copies of their bodies.

#include "Patterns/TreePatternNode.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "Patterns/PatternErrors.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {

/// Expands the fragments in the trees of one pattern.
class FragmentInliner {
public:
  explicit FragmentInliner(TreePattern& TP) : TP(TP), CDP(TP.getDatabase()) {}

  /// The node that replaces `N`; null once the pattern has failed.
  TreePatternNode* inlineTree(TreePatternNode* N);

private:
  TreePatternNode* expand(const TreePatternNode* Use);
  const TreePattern* findFragment(const TreePatternNode* Use);
  bool bindArguments(const TreePatternNode* Use, const TreePattern& Fragment,
                     TreePatternNode* Body);

  TreePattern& TP;
  const CodeGenDAGPatterns& CDP;
  // The fragments whose bodies are being expanded at this moment, outermost first. Meeting one of
  // them again means that it contains itself.
  std::vector<const TreePattern*> BeingExpanded;
};

// Works in place: the nodes above a fragment are kept and only their child pointers change. The
// root can itself be a fragment, so callers must use the returned node instead of `N`.
TreePatternNode* FragmentInliner::inlineTree(TreePatternNode* N) {
  if (TP.hasError())
    return nullptr;
  const PatternLevel Level(TP.getRecord());
  if (N->isOperatorOf(Role::PatFrag))
    return expand(N);
  for (unsigned I = 0; I != N->getNumChildren(); ++I) {
    TreePatternNode* Child = inlineTree(N->getChild(I));
    if (!Child)
      return nullptr;
    // A child is replaced only once its expansion has succeeded, so after a failure the old child
    // is still in place.
    N->setChild(I, Child);
  }
  return N;
}

TreePatternNode* FragmentInliner::expand(const TreePatternNode* Use) {
  const TreePattern* Fragment = findFragment(Use);
  if (!Fragment)
    return nullptr;

  // The fragment's tree serves every use, and the steps below rename, type and rewrite it, so each
  // use needs a copy of its own.
  TreePatternNode* Body = Fragment->getOnlyTree()->clone(CDP.getNodePool());
  if (const TreePredicateFn Predicate(Fragment); !Predicate.isAlwaysTrue())
    Body->addPredicateFn(Predicate);
  if (!bindArguments(Use, *Fragment, Body))
    return nullptr;

  // The body takes the place of the use, so it must carry the use's name, types and predicates.
  // This happens before the body is expanded: if its root is another fragment, the next `expand`
  // hands them further down.
  Body->setName(Use->getName());
  // The use and the body may differ in their number of results; only those that both have can be
  // merged.
  for (unsigned I = 0; I != std::min(Use->getNumTypes(), Body->getNumTypes()); ++I)
    Body->UpdateNodeType(I, Use->getExtType(I), TP);
  for (const TreePredicateFn& Predicate : Use->getPredicateFns())
    Body->addPredicateFn(Predicate);

  // The arguments are expanded already, so any fragment met now is one that the body itself uses.
  BeingExpanded.push_back(Fragment);
  TreePatternNode* Expanded = inlineTree(Body);
  BeingExpanded.pop_back();
  return Expanded;
}

/// The fragment that `Use` names; null, after an error, if it cannot be expanded there.
const TreePattern* FragmentInliner::findFragment(const TreePatternNode* Use) {
  const std::string& Name = Use->getOperator()->getName();
  const TreePattern* Fragment = CDP.findPatternFragment(Use->getOperator());
  if (!Fragment)
    TP.error("Cannot use '" + Name + "' in an input pattern!");
  else if (Fragment->getArgList().size() != Use->getNumChildren())
    TP.error("'" + Name + "' fragment requires " + Twine(Fragment->getArgList().size()) +
             " operands!");
  else if (std::ranges::count(BeingExpanded, Fragment))
    TP.error("'" + Name + "' fragment is recursive!");
  return TP.hasError() ? nullptr : Fragment;
}

bool FragmentInliner::bindArguments(const TreePatternNode* Use, const TreePattern& Fragment,
                                    TreePatternNode* Body) {
  if (Use->getNumChildren() == 0)
    return true;
  std::map<std::string, TreePatternNode*> ArgMap;
  for (unsigned I = 0; I != Use->getNumChildren(); ++I) {
    // Each argument is expanded once, before the substitution, and the same node then stands
    // wherever the body names it. As the fragment is not yet in `BeingExpanded`, `(f (f $x))` is
    // no recursion.
    TreePatternNode* Argument = inlineTree(Use->getChild(I));
    if (!Argument)
      return false;
    ArgMap[Fragment.getArgName(I)] = Argument;
  }
  Body->SubstituteFormalArguments(ArgMap, TP);
  return !TP.hasError();
}

} // namespace

TreePatternNode* TreePatternNode::InlinePatternFragments(TreePattern& TP) {
  return FragmentInliner(TP).inlineTree(this);
}

void TreePatternNode::SubstituteFormalArguments(
    const std::map<std::string, TreePatternNode*>& ArgMap, TreePattern& TP) {
  // Only the nodes below this one are replaced, never this node itself. An inserted argument is
  // not searched in turn, so a leaf in it that happens to bear the name of a formal argument stays
  // as it is.
  for (TreePatternNode*& Child : Children) {
    if (!isa<UnsetInit>(Child->Val) && !Child->isLeafNamed("node")) {
      Child->SubstituteFormalArguments(ArgMap, TP);
      continue;
    }
    // An unnamed leaf is looked up too, but the first test below reports it before the result is
    // used.
    const auto Actual = ArgMap.find(Child->Name);
    if (!Child->hasName())
      TP.error("Cannot have unnamed 'node' values in pattern fragment!");
    else if (Actual == ArgMap.end())
      TP.error("Fragment uses $" + Child->Name + ", which is not in its operands list!");
    else if (!Child->PredicateFns.empty() && Child->PredicateFns != Actual->second->PredicateFns)
      TP.error("Fragment operand $" + Child->Name + " cannot have a predicate of its own!");
    else
      Child = Actual->second;
  }
}

} // namespace vorn
