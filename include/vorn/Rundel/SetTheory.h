// Set expressions: defs, lists and dags such as (sub (sequence "R%u", 0, 15), R13) that stand for
// ordered sets of records.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/SMLoc.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace vorn {

class DagInit;
class Init;
class Record;

/// Evaluates set expressions. A def stands for itself or, when one of its classes has an expander,
/// for the records it expands to; a list for the union of its elements; a dag for the result of
/// the operator that its operator def names. Every error in an expression is fatal.
class SetTheory {
public:
  using RecVec = std::vector<Record*>;
  using RecSet = SmallSetVector<Record*, 16>;

  /// Gives a dag operator its meaning.
  class Operator {
  public:
    virtual ~Operator() = default;

    /// Appends the records of `Expr` to `Elts`. Bad arguments are fatal errors at `Loc`.
    virtual void apply(SetTheory& ST, const DagInit* Expr, RecSet& Elts, ArrayRef<SMLoc> Loc) = 0;
  };

  /// Says which records the defs of one class stand for.
  class Expander {
  public:
    virtual ~Expander() = default;

    /// Fills the empty set `Elts` with the records of `Def`.
    virtual void expand(SetTheory& ST, const Record* Def, RecSet& Elts) = 0;
  };

  /// Starts with add, sub, and, shl, trunc, rotl, rotr, decimate, interleave and sequence.
  SetTheory();

  /// Registers an operator, in place of any earlier one of that name.
  void addOperator(StringRef Name, std::unique_ptr<Operator> Op);

  /// Registers the expander of a class, in place of any earlier one.
  void addExpander(StringRef ClassName, std::unique_ptr<Expander> E);

  /// Makes the defs of a class stand for the set expression in one of their fields.
  void addFieldExpander(StringRef ClassName, StringRef FieldName);

  /// Appends the records of `Expr` to `Elts`, reporting errors at `Loc`.
  void evaluate(const Init* Expr, RecSet& Elts, ArrayRef<SMLoc> Loc);

  /// Appends the records of each expression in turn.
  void evaluate(ArrayRef<const Init*> Exprs, RecSet& Elts, ArrayRef<SMLoc> Loc);

  /// The records that `Set` stands for, or null when none of its classes has an expander. The list
  /// is computed once and lives as long as the evaluator. A set that refers to itself finds itself
  /// empty.
  const RecVec* expand(const Record* Set);

private:
  Operator& findOperator(const DagInit* Expr, ArrayRef<SMLoc> Loc) const;
  Expander* findExpander(const Record* Set) const;

  std::unordered_map<const Record*, RecVec> Expansions;
  StringMap<std::unique_ptr<Operator>> Operators;
  StringMap<std::unique_ptr<Expander>> Expanders;
};

/// Ends the run with the error "<problem>: <expression>".
[[noreturn]] void reportBadSetExpression(ArrayRef<SMLoc> Loc, StringRef Problem, const Init* Expr);

} // namespace vorn
