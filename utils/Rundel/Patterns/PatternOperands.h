// What the patterns of instructions and those of `Pattern` records have in common: finding the
// values that go in and come out, and turning an input into an operand of the result.

#pragma once

#include "Patterns/TreePattern.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

/// The values that the trees of a source pattern read and write.
struct PatternOperands {
  std::map<std::string, TreePatternNode*> Inputs;  ///< The first node of each name.
  std::map<std::string, TreePatternNode*> Results; ///< The named destinations of `set`.
  std::vector<const Record*> ImplicitResults;      ///< The physical registers that are written.
};

/// Adds the operands of one tree of `Pattern` to `Found`, and reports those that are ill-formed.
void FindPatternInputsAndOutputs(TreePattern& Pattern, TreePatternNode* Tree,
                                 PatternOperands& Found);

/// If `N` carries a transform, takes it off and returns a node that applies it to `N`; else `N`.
TreePatternNode* hoistTransform(TreePatternNode* N, const CodeGenDAGPatterns& CDP);

/// Whether `null_frag` is an operator anywhere in this dag of `Owner`, which switches the whole
/// pattern off.
bool hasNullFragReference(const DagInit* Dag, const Record* Owner);

} // namespace vorn
