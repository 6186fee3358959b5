// The nodes that all patterns are made of.

#pragma once

#include "Patterns/RecordRoles.h"
#include "Patterns/TreePredicateFn.h"
#include "Patterns/TypeSet.h"
#include "Target/SDNodeProperties.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <cassert>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class CodeGenDAGPatterns;
struct CodeGenIntrinsic;
class ComplexPattern;
class Init;
class raw_ostream;
class Record;
class TreePattern;
class TreePatternNode;

/// Owns nodes, and never moves one. Trees share nodes freely, so no node owns its children.
using TreePatternNodePool = std::deque<TreePatternNode>;

/// The names that a pattern uses more than once.
using MultipleUseVarSet = std::set<std::string>;

/// An operator record applied to children, or a leaf that holds a value of the record language.
/// `CodeGenDAGPatterns::makeOperatorNode` and `makeLeaf` make them.
class TreePatternNode {
public:
  TreePatternNode(const Record* Op, RecordRoles Roles, ArrayRef<TreePatternNode*> Ch,
                  unsigned NumResults);

  /// A leaf has exactly one result. `Roles` are those of the record that `Val` refers to, if any.
  TreePatternNode(const Init* Val, RecordRoles Roles);

  bool isLeaf() const { return Val; }

  const Init* getLeafValue() const {
    assert(isLeaf());
    return Val;
  }

  const Record* getOperator() const {
    assert(!isLeaf());
    return Def;
  }

  /// The operator, or the record that a leaf refers to; null for any other leaf.
  const Record* getRecord() const { return Def; }

  /// The record that a leaf refers to; null for any other node.
  const Record* getLeafRecord() const { return isLeaf() ? Def : nullptr; }

  /// The number by which the database finds the operator's `SDNodeInfo` without a lookup; 0 if
  /// the operator is no selection node, or was not numbered when the node was made.
  unsigned getNodeInfoNumber() const { return NodeInfoNumber; }
  void setNodeInfoNumber(unsigned Number) { NodeInfoNumber = Number; }

  /// Whether `getRecord()` has any of the given roles.
  bool is(auto... Wanted) const { return Roles.has(Wanted...); }
  bool isLeafOf(auto... Wanted) const { return isLeaf() && is(Wanted...); }
  bool isOperatorOf(auto... Wanted) const { return !isLeaf() && is(Wanted...); }

  bool isLeafNamed(StringRef RecordName) const;
  bool isOperatorNamed(StringRef RecordName) const;
  bool isIntegerLeaf() const;

  /// Whether this is the selection node of an integer or a floating-point constant.
  bool isConstantNode() const { return isOperatorNamed("imm") || isOperatorNamed("fpimm"); }

  /// The name given with "$"; empty if there is none.
  const std::string& getName() const { return Name; }
  bool hasName() const { return !Name.empty(); }
  void setName(StringRef NewName) { Name = NewName; }

  unsigned getNumChildren() const { return Children.size(); }
  ArrayRef<TreePatternNode*> getChildren() const { return Children; }
  TreePatternNode* getChild(unsigned Index) const { return getChildren()[Index]; }
  void setChild(unsigned Index, TreePatternNode* Child) { Children[Index] = Child; }

  const std::vector<TreePredicateFn>& getPredicateFns() const { return PredicateFns; }
  void clearPredicateFns() { PredicateFns.clear(); }

  /// Appends the predicate unless the node already has it.
  void addPredicateFn(const TreePredicateFn& Fn);

  /// The `SDNodeXForm` that is applied to the node's value, or null.
  const Record* getTransformFn() const { return TransformFn; }
  void setTransformFn(const Record* Fn) { TransformFn = Fn; }

  /// The number of results.
  unsigned getNumTypes() const { return Types.size(); }
  ArrayRef<EEVT::TypeSet> getExtTypes() const { return Types; }
  const EEVT::TypeSet& getExtType(unsigned ResNo) const { return Types[ResNo]; }
  EEVT::TypeSet& getExtType(unsigned ResNo) { return Types[ResNo]; }
  void setType(unsigned ResNo, const EEVT::TypeSet& Type) { Types[ResNo] = Type; }
  bool hasTypeSet(unsigned ResNo) const { return Types[ResNo].isConcrete(); }

  /// Requires `hasTypeSet(ResNo)`.
  MVT::SimpleValueType getType(unsigned ResNo) const { return Types[ResNo].getConcrete(); }

  /// These narrow one result and return whether it changed.
  bool UpdateNodeType(unsigned ResNo, const EEVT::TypeSet& InTy, TreePattern& TP) {
    return Types[ResNo].MergeInTypeInfo(InTy, TP);
  }
  bool UpdateNodeType(unsigned ResNo, MVT::SimpleValueType InTy, TreePattern& TP) {
    return Types[ResNo].MergeInTypeInfo(InTy, TP);
  }
  bool UpdateNodeTypeFromInst(unsigned ResNo, const Record* Operand, TreePattern& TP);

  /// Applies every type rule of this tree once; true if a type changed. With `NotRegisters`, the
  /// leaves that stand for matched values contribute no type.
  bool ApplyTypeConstraints(TreePattern& TP, bool NotRegisters);

  /// Whether some result in this tree has no concrete type.
  bool ContainsUnresolvedType() const;

  /// Makes every type in this tree unknown.
  void RemoveAllTypes();

  void print(raw_ostream& OS) const;
  std::string getAsString() const;

  /// Prints to the error stream, without a line end.
  void dump() const;

  /// A deep copy, whose nodes `Pool` owns.
  TreePatternNode* clone(TreePatternNodePool& Pool) const;

  /// A copy of this node alone, with as many other children.
  TreePatternNode withChildren(ArrayRef<TreePatternNode*> NewChildren) const;

  /// Whether both trees match the same input. Only the names in `DepVars` are compared.
  bool isIsomorphicTo(const TreePatternNode* N, const MultipleUseVarSet& DepVars) const;

  /// Equal for isomorphic trees that have the leaves named in `Names` in the same places.
  size_t getStructuralHash(const MultipleUseVarSet& Names) const;

  /// Expands every fragment in this tree and returns the node that replaces this one; null once
  /// `TP` has failed. The tree stays whole in either case.
  TreePatternNode* InlinePatternFragments(TreePattern& TP);

  /// Replaces the formal arguments below this node, a copy of a fragment's body.
  void SubstituteFormalArguments(const std::map<std::string, TreePatternNode*>& ArgMap,
                                 TreePattern& TP);

  /// False, with a reason, for a source tree that no selector could ever match.
  bool canPatternMatch(std::string& Reason, const CodeGenDAGPatterns& CDP) const;

  /// The intrinsic that this node calls, or null.
  const CodeGenIntrinsic* getIntrinsicInfo(const CodeGenDAGPatterns& CDP) const;
  bool isCommutativeIntrinsic(const CodeGenDAGPatterns& CDP) const;

  /// The complex pattern that this leaf or operator names, or null.
  const ComplexPattern* getComplexPatternInfo(const CodeGenDAGPatterns& CDP) const;

  /// The number of machine operands that this node stands for.
  unsigned getNumMIResults(const CodeGenDAGPatterns& CDP) const;

  /// Only selection nodes and leaves that name a complex pattern have properties.
  bool NodeHasProperty(SDNP Property, const CodeGenDAGPatterns& CDP) const;
  bool TreeHasProperty(SDNP Property, const CodeGenDAGPatterns& CDP) const;
  /// The properties of all nodes of the tree, one bit for each at the property's number.
  unsigned getTreeProperties(const CodeGenDAGPatterns& CDP) const;

private:
  SmallVector<EEVT::TypeSet, 1> Types;
  const Record* Def;
  const Init* Val = nullptr;
  std::string Name;
  std::vector<TreePredicateFn> PredicateFns;
  const Record* TransformFn = nullptr;
  SmallVector<TreePatternNode*, 2> Children;
  RecordRoles Roles;
  unsigned NodeInfoNumber = 0;
};

raw_ostream& operator<<(raw_ostream& OS, const TreePatternNode& N);

} // namespace vorn
