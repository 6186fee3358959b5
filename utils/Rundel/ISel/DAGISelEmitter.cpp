// -gen-dag-isel: orders the patterns and takes them through the stages of the matcher.

#include "Backends.h"

#include "ISel/DAGISelMatcherEmitter.h"
#include "ISel/DAGISelMatcherGen.h"
#include "ISel/DAGISelMatcherOpt.h"
#include "Patterns/CodeGenDAGPatterns.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/Debug.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#define DEBUG_TYPE "dag-isel-emitter"

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey CodeSize("CodeSize");
} // namespace Fields

/// The number of instructions in a result. One that is expanded later counts as many.
unsigned getResultPatternCost(const TreePatternNode* P, const CodeGenDAGPatterns& CGP) {
  constexpr unsigned CustomInserterCost = 11;
  unsigned Cost = 0;
  if (P->isOperatorOf(Role::Instruction)) {
    const CodeGenInstruction& Inst = CGP.getTarget().getInstruction(P->getOperator());
    Cost = Inst.usesCustomInserter ? CustomInserterCost : 1;
  }
  for (const TreePatternNode* Child : P->getChildren())
    Cost += getResultPatternCost(Child, CGP);
  return Cost;
}

unsigned getResultPatternSize(const TreePatternNode* P) {
  unsigned Size =
      P->isOperatorOf(Role::Instruction) ? P->getOperator()->getValueAsInt(Fields::CodeSize) : 0;
  for (const TreePatternNode* Child : P->getChildren())
    Size += getResultPatternSize(Child);
  return Size;
}

/// A pattern with all that decides its place among the others.
class RankedPattern {
public:
  RankedPattern(const PatternToMatch& Pattern, const CodeGenDAGPatterns& CGP) : Pattern(&Pattern) {
    const TreePatternNode* Root = Pattern.getSrcPattern();
    const MVT Type = Root->getNumTypes() && Root->hasTypeSet(0) ? Root->getType(0) : MVT::Other;
    Rank = {Type.isVector(), Type.isFloatingPoint(), -int64_t(Pattern.getPatternComplexity(CGP)),
            getResultPatternCost(Pattern.getDstPattern(), CGP)};
  }

  const PatternToMatch& getPattern() const { return *Pattern; }

  /// Whether the selector tries this pattern first: integers before floating point and scalars
  /// before vectors, then the more complex source, the cheaper result, the smaller, the older.
  bool operator<(const RankedPattern& Other) const {
    if (Rank != Other.Rank)
      return Rank < Other.Rank;
    // This side first, so that of two results without a "CodeSize" the same one is blamed.
    const std::pair<unsigned, unsigned> Own = getTieBreaker();
    return Own < Other.getTieBreaker();
  }

private:
  /// Instructions need a "CodeSize" only where there is a tie.
  std::pair<unsigned, unsigned> getTieBreaker() const {
    if (!Size)
      Size = getResultPatternSize(Pattern->getDstPattern());
    return {*Size, Pattern->getID()};
  }

  const PatternToMatch* Pattern;
  std::tuple<bool, bool, int64_t, unsigned> Rank;
  mutable std::optional<unsigned> Size;
};

std::vector<RankedPattern> sortPatterns(const CodeGenDAGPatterns& CGP) {
  std::vector<RankedPattern> Patterns;
  for (const PatternToMatch& Pattern : CGP.getPatternsToMatch())
    Patterns.emplace_back(Pattern, CGP);
  std::stable_sort(Patterns.begin(), Patterns.end());
  return Patterns;
}

/// One chain for each variant of each pattern, in the order in which the selector tries them.
std::vector<MatcherChain> buildChains(const CodeGenDAGPatterns& CGP) {
  std::vector<MatcherChain> Chains;
  for (const RankedPattern& Ranked : sortPatterns(CGP)) {
    for (unsigned Variant = 0;; ++Variant) {
      MatcherChain Chain = ConvertPatternToMatcher(Ranked.getPattern(), Variant, CGP);
      if (!Chain)
        break;
      Chains.push_back(std::move(Chain));
    }
  }
  return Chains;
}

void dumpPatterns(const CodeGenDAGPatterns& CGP) {
  errs() << "\n\nALL PATTERNS TO MATCH:\n\n";
  for (const PatternToMatch& Pattern : CGP.getPatternsToMatch())
    errs() << "PATTERN: " << *Pattern.getSrcPattern() << "\nRESULT:  " << *Pattern.getDstPattern()
           << '\n';
}

} // namespace

void EmitDAGISel(RecordKeeper& Records, raw_ostream& OS) {
  // The database and the matcher stay to the end of the run, as the records do: taking their
  // millions of parts apart on the way out would gain nothing.
  const auto& CGP = *Pool::create<CodeGenDAGPatterns>(Records);
  if (ErrorsPrinted != 0)
    return;

  DEBUG(dumpPatterns(CGP));
  const MatcherChain& Root = *Pool::create<MatcherChain>(OptimizeMatcher(buildChains(CGP), CGP));

  std::string Heading;
  raw_string_ostream HeadingOS(Heading);
  emitSourceFileHeader(
      "DAG Instruction Selector for the " + escapeForComment(CGP.getTarget().getName()) + " target",
      HeadingOS);
  HeadingOS << R"(// *** NOTE: This file is #included into the middle of the target
// *** instruction selector class.  These functions are really methods.

)";
  EmitMatcherTable(Root.get(), CGP, OS, HeadingOS.str());
}

} // namespace vorn
