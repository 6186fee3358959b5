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

std::string TreePredicateFn::getFnName() const {
  return "Predicate_" + FragmentPattern->getRecord()->getName();
}

std::string TreePredicateFn::getCodeToRunOnSDNode() const {
  if (!getImmCode().empty())
    return "    int64_t Imm = cast<ConstantSDNode>(Node)->getSExtValue();\n" + getImmCode();
  assert(!getPredCode().empty() && "Don't have any predicate code!");

  const TreePatternNode* Root = FragmentPattern->getOnlyTree();
  const std::string ClassName =
      Root->isOperatorOf(Role::SDNode)
          ? FragmentPattern->getDatabase().getSDNodeInfo(Root->getOperator()).getSDClassName()
          : "SDNode";
  if (ClassName == "SDNode")
    return "    SDNode *N = Node;\n" + getPredCode();
  return "    auto *N = cast<" + ClassName + ">(Node);\n" + getPredCode();
}

} // namespace vorn
