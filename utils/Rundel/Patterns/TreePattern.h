// One parsed pattern of one record, and the place where its errors are reported.

#pragma once

#include "Patterns/NamedNodes.h"
#include "Patterns/TreePatternNode.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"

#include <cassert>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CodeGenDAGPatterns;
class DagInit;
class ListInit;

/// The trees of a fragment, of an instruction's pattern, or of one side of a `Pattern` record. An
/// input pattern describes what is matched, an output pattern what is emitted.
///
/// A value that cannot be parsed is reported and becomes a leaf, so no tree has holes.
class TreePattern {
public:
  /// For each name the nodes that bear it, in pre-order.
  using NamedNodeMap = NamedNodes;

  /// One tree for each element.
  TreePattern(const Record* TheRecord, const ListInit* RawPat, bool IsInput,
              const CodeGenDAGPatterns& Database);
  TreePattern(const Record* TheRecord, const DagInit* Pat, bool IsInput,
              const CodeGenDAGPatterns& Database);
  TreePattern(const Record* TheRecord, TreePatternNode* Pat, bool IsInput,
              const CodeGenDAGPatterns& Database);

  /// An output pattern with the arguments of `Values` below `Placeholder`, a selection node that
  /// only carries them.
  TreePattern(const Record* TheRecord, const Record* Placeholder, const DagInit* Values,
              const CodeGenDAGPatterns& Database);

  // Predicates refer to their fragment's pattern by address.
  TreePattern(const TreePattern&) = delete;
  TreePattern& operator=(const TreePattern&) = delete;

  ArrayRef<TreePatternNode*> getTrees() const { return Trees; }
  unsigned getNumTrees() const { return Trees.size(); }
  TreePatternNode* getTree(unsigned Index) const { return getTrees()[Index]; }
  void setTree(unsigned Index, TreePatternNode* Tree) { Trees[Index] = Tree; }

  TreePatternNode* getOnlyTree() const {
    assert(Trees.size() == 1 && "Doesn't have exactly one pattern!");
    return Trees[0];
  }

  const Record* getRecord() const { return TheRecord; }
  const CodeGenDAGPatterns& getDatabase() const { return Database; }
  bool isInputPattern() const { return IsInputPattern; }

  /// The names of the formal arguments.
  std::vector<std::string>& getArgList() { return Args; }
  const std::vector<std::string>& getArgList() const { return Args; }
  const std::string& getArgName(unsigned Index) const {
    assert(Index < Args.size() && "Argument reference out of range!");
    return Args[Index];
  }

  const NamedNodeMap& getNamedNodesMap();
  /// Frees the map, which a pattern that is typed for good no longer needs; asking for it again
  /// gathers it anew.
  void forgetNamedNodes() { Names = NamedNodeMap(); }

  /// Expands the fragments in all trees. A failed pattern keeps some unexpanded.
  void InlinePatternFragments();

  /// Infers types until nothing changes; true if all are concrete. `InNamedTypes` are the named
  /// nodes of the input pattern whose values this pattern uses.
  bool InferAllTypes(const NamedNodeMap* InNamedTypes = nullptr);

  /// The number of results of a node with this operator.
  unsigned GetNumNodeResults(const Record* Operator);

  /// Prints the pattern and a counted error at its record, unless it has failed already.
  void error(const Twine& Msg);
  bool hasError() const { return HasError; }
  void resetError() { HasError = false; }

  /// Whether the node has at least one result, or exactly one; an error of this pattern if not.
  bool requireResult(const TreePatternNode* N) {
    if (N->getNumTypes() != 0)
      return true;
    reportMissingResult(N);
    return false;
  }
  bool requireOneResult(const TreePatternNode* N);

  void print(raw_ostream& OS) const;
  void dump() const;

private:
  TreePattern(const Record* TheRecord, bool IsInput, const CodeGenDAGPatterns& Database);

  void reportMissingResult(const TreePatternNode* N);

  TreePatternNode* ParseTreePattern(const Init* Value, StringRef OpName);
  TreePatternNode* parseRecordReference(const Record* R, StringRef OpName);
  TreePatternNode* parseDag(const DagInit* Dag, StringRef OpName);
  TreePatternNode* parseCast(const DagInit* Dag, const Record* Type, StringRef OpName);
  std::vector<TreePatternNode*> parseArguments(const DagInit* Dag);
  TreePatternNode* buildOperatorNode(const Record* Operator,
                                     std::vector<TreePatternNode*> Children);
  void checkOperator(const Record* Operator);
  void checkComplexPatternOperands(const Record* Operator, ArrayRef<TreePatternNode*> Children);
  unsigned getNumFragmentResults(const Record* Fragment);

  void ComputeNamedNodes(TreePatternNode* N);
  bool takeTypeFromInput(ArrayRef<TreePatternNode*> Nodes, const TreePatternNode* InputNode);
  bool unifyTypes(ArrayRef<TreePatternNode*> Nodes);

  SmallVector<TreePatternNode*, 1> Trees;

  /// The order of this map decides which name the first error of the pattern cites.
  NamedNodeMap Names;

  const Record* TheRecord;
  std::vector<std::string> Args;
  const CodeGenDAGPatterns& Database;
  bool IsInputPattern;
  bool HasError = false;

  /// For each operand of a complex pattern, that pattern and the operand's position in it.
  std::map<std::string, std::pair<const Record*, unsigned>> ComplexPatternOperands;

  /// The unparsed fragments through which `GetNumNodeResults` is looking.
  std::vector<const Record*> FragmentsBeingCounted;
};

} // namespace vorn
