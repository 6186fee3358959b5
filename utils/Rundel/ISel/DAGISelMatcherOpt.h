// Turns the chains of all patterns into one tree that does as little as possible twice.

#pragma once

#include "ISel/DAGISelMatcher.h"

#include <vector>

namespace vorn {

class CodeGenDAGPatterns;

/// A tree that selects what trying the chains in order would; null if there are none. The chains
/// do not branch, and each ends by completing its match.
MatcherChain OptimizeMatcher(std::vector<MatcherChain> Chains, const CodeGenDAGPatterns& CGP);

/// Moves the first check of a pattern predicate behind the steps that are safe to do without it,
/// so that patterns with different predicates can share these.
void SinkPatternPredicates(MatcherChain& Chain);

/// Merges the equal leading steps of alternatives, and puts switches where they only differ in an
/// opcode or a type. Alternatives that can both match keep their order.
MatcherChain FactorNodes(std::vector<MatcherChain> Options);

} // namespace vorn
