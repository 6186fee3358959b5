// The priority and the condition of a selectable pattern.

#include "Patterns/PatternToMatch.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "Patterns/PatternErrors.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey AddedComplexity("AddedComplexity");
const FieldKey CondString("CondString");
const FieldKey Predicates("Predicates");
} // namespace Fields

// What a matched node adds to the complexity of a pattern. A predicate on it adds 1.
constexpr unsigned NodeSize = 3;
constexpr unsigned ConstantSize = 5;

/// Whether the node computes a value, as opposed to a chain or a basic block.
bool hasValue(const TreePatternNode* N) {
  return N->getNumTypes() != 0 && !(N->hasTypeSet(0) && N->getType(0) == MVT::Other);
}

unsigned getPatternSize(const TreePatternNode* P, const CodeGenDAGPatterns& CDP) {
  if (const ComplexPattern* Complex = P->getComplexPatternInfo(CDP))
    return NodeSize + NodeSize * Complex->getNumOperands();

  unsigned Size = P->isIntegerLeaf() ? ConstantSize : NodeSize;
  Size += !P->getPredicateFns().empty();
  for (const TreePatternNode* Child : P->getChildren()) {
    if (Child->isLeaf() ? Child->is(Role::ComplexPattern) : hasValue(Child))
      Size += getPatternSize(Child, CDP);
    else if (Child->isIntegerLeaf())
      Size += ConstantSize;
    else if (Child->isLeaf())
      Size += !Child->getPredicateFns().empty();
  }
  return Size;
}

} // namespace

PatternToMatch::PatternToMatch(const Record* SrcRecord, TreePatternNode* SrcPattern,
                               TreePatternNode* DstPattern, std::vector<const Record*> DstRegs)
    : SrcRecord(SrcRecord),
      Predicates(SrcRecord->getValueAsListInit(Fields::Predicates)),
      SrcPattern(SrcPattern),
      DstPattern(DstPattern),
      DstRegs(std::move(DstRegs)),
      AddedComplexity(SrcRecord->getValueAsInt(Fields::AddedComplexity)),
      ID(SrcRecord->getID()) {}

PatternToMatch PatternToMatch::makeVariant(TreePatternNode* Variant) const {
  PatternToMatch Result = *this;
  Result.SrcPattern = Variant;
  Result.ID = Record::LastID++;
  return Result;
}

int PatternToMatch::getPatternComplexity(const CodeGenDAGPatterns& CDP) const {
  // The selectors order patterns by this number: one that wrapped would be tried last.
  int64_t Complexity = 0;
  if (__builtin_add_overflow(AddedComplexity, int64_t{getPatternSize(SrcPattern, CDP)},
                             &Complexity) ||
      !std::in_range<int>(Complexity))
    reportFatalPatternError(SrcRecord,
                            "AddedComplexity " + Twine(AddedComplexity) + " is out of range");
  return static_cast<int>(Complexity);
}

std::string PatternToMatch::getPredicateCheck() const {
  SmallVector<const Record*, 4> Conditions;
  for (const Init* Element : *Predicates) {
    const Record* Def = getDefOrNull(Element);
    if (!Def)
      continue;
    if (!Def->isSubClassOf("Predicate"))
      reportFatalPatternError(SrcRecord, "'" + Def->getName() + "' is not a Predicate!");
    Conditions.push_back(Def);
  }

  // Lists that differ only in order must give the same text, for the selector to share the test.
  // Most patterns have one condition, which needs no sorting.
  if (Conditions.size() > 1)
    std::ranges::stable_sort(Conditions, LessRecord());
  std::string Check;
  ListSeparator And(" && ");
  for (const Record* Def : Conditions)
    Check.append(And.next())
        .append("(")
        .append(Def->getValueAsString(Fields::CondString))
        .append(")");
  return Check;
}

} // namespace vorn
