// What the pattern database knows about one instruction.

#pragma once

#include "Patterns/TreePattern.h"
#include "vorn/ADT/ArrayRef.h"

#include <memory>
#include <utility>
#include <vector>

namespace vorn {

/// The pattern of an instruction, and its operand records as patterns see them.
class DAGInstruction {
public:
  DAGInstruction(std::unique_ptr<TreePattern> Pattern, std::vector<const Record*> Results,
                 std::vector<const Record*> Operands, std::vector<const Record*> ImplicitResults)
      : Pattern(std::move(Pattern)),
        Results(std::move(Results)),
        Operands(std::move(Operands)),
        ImplicitResults(std::move(ImplicitResults)) {}

  /// Null for an instruction without pattern.
  TreePattern* getPattern() const { return Pattern.get(); }

  ArrayRef<const Record*> getResults() const { return Results; }
  unsigned getNumResults() const { return Results.size(); }
  const Record* getResult(unsigned RN) const { return getResults()[RN]; }

  /// The inputs, without those that have default values and that the pattern does not name.
  ArrayRef<const Record*> getOperands() const { return Operands; }
  unsigned getNumOperands() const { return Operands.size(); }
  const Record* getOperand(unsigned ON) const { return getOperands()[ON]; }

  /// The registers that the pattern sets implicitly.
  const std::vector<const Record*>& getImplicitResults() const { return ImplicitResults; }

  /// The instruction applied to the inputs of its pattern; null if it has none.
  TreePatternNode* getResultPattern() const { return ResultPattern; }
  void setResultPattern(TreePatternNode* Result) { ResultPattern = Result; }

private:
  std::unique_ptr<TreePattern> Pattern;
  std::vector<const Record*> Results;
  std::vector<const Record*> Operands;
  std::vector<const Record*> ImplicitResults;
  TreePatternNode* ResultPattern = nullptr;
};

} // namespace vorn
