// The code of fragment predicates.

#include "Patterns/TreePredicateFn.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "vorn/Rundel/Record.h"

#include <cassert>

namespace vorn {

namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey ImmediateCode("ImmediateCode");
const FieldKey PredicateCode("PredicateCode");
} // namespace Fields
} // namespace

const std::string& TreePredicateFn::getPredCode() const {
  return FragmentPattern->getRecord()->getValueAsString(Fields::PredicateCode);
}

const std::string& TreePredicateFn::getImmCode() const {
  return FragmentPattern->getRecord()->getValueAsString(Fields::ImmediateCode);
}

// The name depends on the record alone, so a fragment imm8 gives Predicate_imm8.
std::string TreePredicateFn::getFnName() const {
  return "Predicate_" + FragmentPattern->getRecord()->getName();
}

const SDNodeInfo* TreePredicateFn::getCastNode() const {
  // Code for constants has its own cast to ConstantSDNode in getCodeToRunOnSDNode, so there is no
  // node class to name.
  if (!getImmCode().empty())
    return nullptr;
  const TreePatternNode* Root = FragmentPattern->getOnlyTree();
  // A root that is not a selection node, such as another fragment, gives no class to cast to.
  if (!Root->isOperatorOf(Role::SDNode))
    return nullptr;
  const SDNodeInfo& Node = FragmentPattern->getDatabase().getSDNodeInfo(Root->getOperator());
  return Node.getSDClassName() == "SDNode" ? nullptr : &Node;
}

// Immediate code takes precedence. Otherwise N is declared with the most specific class known, so
// that the predicate code can use its members. At least one of the two codes must be present.
std::string TreePredicateFn::getCodeToRunOnSDNode() const {
  if (!getImmCode().empty())
    return "    int64_t Imm = cast<ConstantSDNode>(Node)->getSExtValue();\n" + getImmCode();
  assert(!getPredCode().empty() && "Don't have any predicate code!");

  if (const SDNodeInfo* Node = getCastNode())
    return "    auto *N = cast<" + Node->getSDClassName() + ">(Node);\n" + getPredCode();
  return "    SDNode *N = Node;\n" + getPredCode();
}

} // namespace vorn
