// The generated functions through which the matcher table reaches the target's C++ code.

#pragma once

#include "EmitterSupport.h"
#include "Patterns/TreePredicateFn.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringRef.h"

#include <vector>

namespace vorn {

class CodeGenDAGPatterns;
class ComplexPattern;

/// Numbers each kind of code from 0 in order of first use, and writes the functions that lead from
/// the numbers back to the code.
class SupportFunctions {
public:
  explicit SupportFunctions(const CodeGenDAGPatterns& CGP) : CGP(CGP) {}

  unsigned numberPatternPredicate(StringRef PredText) {
    return PatternPredicateTexts.getIndex(PredText);
  }

  /// Fragments with the same code share a number.
  unsigned getNodePredicate(TreePredicateFn Pred);

  /// Refuses a pattern whose select function the generated code could not call by its name.
  unsigned numberComplexPattern(const ComplexPattern& P);
  /// Refuses a transform whose node's class the generated code could not name.
  unsigned numberNodeXForm(const Record* XForm);

  /// Writes those functions for which something has been numbered.
  void EmitPredicateFunctions(bool WithComments, raw_ostream& OS) const;

private:
  void emitPatternPredicates(raw_ostream& OS) const;
  void emitNodePredicates(raw_ostream& OS) const;
  void emitComplexPatterns(raw_ostream& OS) const;
  void emitNodeXForms(bool WithComments, raw_ostream& OS) const;

  const CodeGenDAGPatterns& CGP;

  NumberedTexts PatternPredicateTexts;

  DenseMap<const TreePattern*, unsigned> NodePredicateNumbers;
  NumberedTexts NodePredicateCodes;
  std::vector<std::vector<TreePredicateFn>> FragmentsByCode; ///< By the number of the code.

  NumberedObjects<ComplexPattern> ComplexPatternList;
  NumberedObjects<Record> NodeXFormList;
};

} // namespace vorn
