// Evaluates set expressions and expands set records.

#include "vorn/Rundel/SetTheory.h"

#include "SetOperators.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Rundel/Record.h"

#include <ranges>
#include <string>
#include <utility>

namespace vorn {
namespace {

class FieldExpander final : public SetTheory::Expander {
public:
  explicit FieldExpander(StringRef FieldName) : FieldName(FieldName) {}

  void expand(SetTheory& ST, const Record* Def, SetTheory::RecSet& Elts) override {
    ST.evaluate(Def->getValueInit(FieldName), Elts, Def->getLoc());
  }

private:
  const std::string FieldName;
};

} // namespace

SetTheory::SetTheory() { addStandardOperators(*this); }

void SetTheory::addOperator(StringRef Name, std::unique_ptr<Operator> Op) {
  Operators[Name] = std::move(Op);
}

void SetTheory::addExpander(StringRef ClassName, std::unique_ptr<Expander> E) {
  Expanders[ClassName] = std::move(E);
}

void SetTheory::addFieldExpander(StringRef ClassName, StringRef FieldName) {
  addExpander(ClassName, std::make_unique<FieldExpander>(FieldName));
}

void SetTheory::evaluate(const Init* Expr, RecSet& Elts, ArrayRef<SMLoc> Loc) {
  const NestingGuard Guard(Loc);
  if (Record* Def = getDefOrNull(Expr)) {
    if (const RecVec* Members = expand(Def))
      Elts.insert(Members->begin(), Members->end());
    else
      Elts.insert(Def);
  } else if (const auto* List = dyn_cast<ListInit>(Expr)) {
    evaluate(List->getValues(), Elts, Loc);
  } else if (const auto* Dag = dyn_cast<DagInit>(Expr)) {
    findOperator(Dag, Loc).apply(*this, Dag, Elts, Loc);
  } else {
    reportBadSetExpression(Loc, "Invalid set element", Expr);
  }
}

void SetTheory::evaluate(ArrayRef<const Init*> Exprs, RecSet& Elts, ArrayRef<SMLoc> Loc) {
  for (const Init* Expr : Exprs)
    evaluate(Expr, Elts, Loc);
}

SetTheory::Operator& SetTheory::findOperator(const DagInit* Expr, ArrayRef<SMLoc> Loc) const {
  const Record* Def = getDefOrNull(Expr->getOperator());
  if (!Def)
    reportBadSetExpression(Loc, "Bad set expression", Expr);
  const auto Entry = Operators.find(Def->getName());
  if (Entry == Operators.end())
    reportBadSetExpression(Loc, "Unknown set operator", Expr);
  return *Entry->second;
}

SetTheory::Expander* SetTheory::findExpander(const Record* Set) const {
  for (const Record* Super : std::views::keys(Set->getSuperClasses())) {
    // A prototype among the ancestors may have an expression for its name.
    if (!isa<StringInit>(Super->getNameInit()))
      continue;
    if (const auto Entry = Expanders.find(Super->getName()); Entry != Expanders.end())
      return Entry->second.get();
  }
  return nullptr;
}

const SetTheory::RecVec* SetTheory::expand(const Record* Set) {
  if (const auto Known = Expansions.find(Set); Known != Expansions.end())
    return &Known->second;
  Expander* E = findExpander(Set);
  if (!E)
    return nullptr;

  // The entry exists before the expander runs, which ends any cycle of sets.
  RecVec& Members = Expansions[Set];
  RecSet Elts;
  E->expand(*this, Set, Elts);
  Members.assign(Elts.begin(), Elts.end());
  return &Members;
}

void reportBadSetExpression(ArrayRef<SMLoc> Loc, StringRef Problem, const Init* Expr) {
  PrintFatalError(Loc, Twine(Problem) + ": " + Expr->getAsString());
}

} // namespace vorn
