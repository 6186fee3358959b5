// The pattern database: all that the instruction selectors know about a target.

#pragma once

#include "Patterns/DAGInstruction.h"
#include "Patterns/PatternToMatch.h"
#include "Patterns/RecordRoles.h"
#include "Patterns/SDNodeInfo.h"
#include "Patterns/TreePattern.h"
#include "Patterns/TreePatternNode.h"
#include "Target/CodeGenIntrinsics.h"
#include "Target/CodeGenTarget.h"
#include "Target/ComplexPattern.h"
#include "Target/RecordTable.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/Rundel/Record.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class RecordKeeper;

/// One `SDNodeXForm` record.
struct NodeXForm {
  const Record* Opcode; ///< The selection node that the code receives.
  std::string Code;     ///< Empty if the transform does nothing.
};

/// The values that an instruction supplies for an operand that patterns leave out.
struct DAGDefaultOperand {
  std::vector<TreePatternNode*> DefaultOps;
};

/// Parses and types all patterns, adds their commuted and re-associated variants, and infers the
/// flags of its target's instructions from them.
///
/// Errors in patterns are counted and construction goes on, so the patterns to match are fully
/// typed and consistent only while `ErrorsPrinted` is 0.
class CodeGenDAGPatterns {
public:
  explicit CodeGenDAGPatterns(RecordKeeper& Records);
  CodeGenDAGPatterns(const CodeGenDAGPatterns&) = delete;
  CodeGenDAGPatterns& operator=(const CodeGenDAGPatterns&) = delete;

  const CodeGenTarget& getTarget() const { return Target; }

  /// Those of instructions, then those of `Pattern` records, then the variants.
  const std::vector<PatternToMatch>& getPatternsToMatch() const { return PatternsToMatch; }

  /// The `SDNode` of this name; a fatal error if there is none.
  const Record* getSDNodeNamed(const std::string& Name) const;

  /// Asking for a record of another class is a fatal error at that record.
  const SDNodeInfo& getSDNodeInfo(const Record* R) const;
  /// That of the node's operator, which the node keeps the number of.
  const SDNodeInfo& getSDNodeInfo(const TreePatternNode& N) const {
    const unsigned Number = N.getNodeInfoNumber();
    return Number ? *NumberedSDNodes[Number - 1] : getSDNodeInfo(N.getOperator());
  }
  const NodeXForm& getSDNodeTransform(const Record* R) const;
  const ComplexPattern& getComplexPattern(const Record* R) const;
  const DAGDefaultOperand& getDefaultOperand(const Record* R) const;
  const DAGInstruction& getInstruction(const Record* R) const;
  const TreePattern* getPatternFragment(const Record* R) const;

  /// Null for a record that has not been parsed yet.
  const TreePattern* findPatternFragment(const Record* R) const;
  const DAGInstruction* findInstruction(const Record* R) const;

  /// Whether the instruction supplies this operand itself, so that patterns leave it out.
  bool hasDefaultValues(const Record* Operand) const;

  /// Intrinsics are numbered from 1, the target-independent ones first.
  const CodeGenIntrinsic& getIntrinsic(const Record* R) const;
  unsigned getIntrinsicID(const Record* R) const;

  /// Null if no intrinsic has this number.
  const CodeGenIntrinsic* getIntrinsicByID(int64_t ID) const;

  /// The selection nodes that call intrinsics.
  const Record* getIntrinsicVoidNode() const { return IntrinsicVoidNode; }
  const Record* getIntrinsicWithChainNode() const { return IntrinsicWithChainNode; }
  const Record* getIntrinsicWithoutChainNode() const { return IntrinsicWithoutChainNode; }
  bool isIntrinsicNode(const Record* R) const {
    return R == IntrinsicVoidNode || R == IntrinsicWithChainNode || R == IntrinsicWithoutChainNode;
  }

  /// The record `bitconvert`, or null. Inference looks for it at every node in every pass.
  const Record* getBitconvertNode() const { return BitconvertNode; }

  RecordRoles getRoles(const Record* R) const { return getFacts(R).first; }

  /// The types of a register class, and whether it lists one more than once. Inference asks for
  /// them at every register leaf in every pass.
  const std::pair<EEVT::TypeSet, bool>& getRegisterClassTypes(const Record* ClassDef) const;

  /// The types of all register classes.
  const EEVT::TypeSet& getLegalTypes() const;

  /// The pattern's `getPredicateCheck`, which stays valid until the next call.
  const std::string& getPredicateCheck(const PatternToMatch& Pattern) const;

  /// New nodes, with unknown types, that live as long as the database.
  TreePatternNode* makeOperatorNode(const Record* Operator, ArrayRef<TreePatternNode*> Children,
                                    unsigned NumResults) const;
  TreePatternNode* makeLeaf(const Init* Value) const;
  TreePatternNodePool& getNodePool() const { return Nodes; }

private:
  /// Nothing walks these maps, and their values never move.
  template <typename T>
  using RecordMap = DenseMap<const Record*, std::unique_ptr<T>>;

  /// What parsing, inference and matching ask of one record at every node, by its number.
  struct RecordFacts {
    bool RolesKnown = false;
    RecordRoles Roles;
    unsigned NodeInfoNumber = 0; ///< Of its `SDNodeInfo`, if it is a selection node.
    std::unique_ptr<const ComplexPattern> Complex;
    std::unique_ptr<DAGInstruction> Instruction;
    std::unique_ptr<const std::pair<EEVT::TypeSet, bool>> RegisterClassTypes;
  };

  /// The roles of the record, and the number of its `SDNodeInfo` or 0.
  std::pair<RecordRoles, unsigned> getFacts(const Record* R) const {
    const RecordFacts* Known = Facts.find(R);
    if (!Known || !Known->RolesKnown)
      Known = &findRoles(R);
    return {Known->Roles, Known->NodeInfoNumber};
  }
  const RecordFacts& findRoles(const Record* R) const;
  /// Null for a record that is no selection node.
  const SDNodeInfo* findSDNodeInfo(const Record* R) const;

  void loadIntrinsics();
  void ParseNodeInfo();
  void ParseNodeTransforms();
  void ParseComplexPatterns();

  void ParsePatternFragments(bool OutFrags);
  std::unique_ptr<TreePattern> parseFragment(const Record* Def) const;
  void ParseDefaultOperands();

  void ParseInstructions();
  bool parseInstructionPattern(const CodeGenInstruction& Inst, const ListInit* List);

  void ParsePatterns();
  void parsePattern(const Record* Def);
  void AddPatternToMatch(TreePattern& Pattern, PatternToMatch PTM);

  void GenerateVariants();

  void InferInstructionFlags();
  void VerifyInstructionFlags() const;

  RecordKeeper& Records;
  CodeGenTarget Target;
  mutable TreePatternNodePool Nodes;
  /// On a target of 20,000 instructions the roles save 69 M instructions of the DAG selector and
  /// the register-class types 34 M over working them out where asked; the instructions and the
  /// complex patterns are found here faster than in a hash map.
  mutable RecordTable<RecordFacts> Facts;
  mutable RoleFinder RoleSource;

  /// Saves 3 M instructions of the DAG selector on a target of 20,000 instructions; more where
  /// inference fills many unknown sets.
  mutable std::optional<EEVT::TypeSet> LegalTypes;

  /// By the list of predicates, which the patterns of a target share. Saves 10 M instructions of
  /// the DAG selector on a target of 20,000 instructions.
  mutable DenseMap<const ListInit*, std::string> PredicateChecks;

  std::vector<CodeGenIntrinsic> Intrinsics; ///< By number, less one.
  DenseMap<const Record*, unsigned> IntrinsicIDs;

  std::vector<std::unique_ptr<const SDNodeInfo>> NumberedSDNodes; ///< By number, less one.
  RecordMap<NodeXForm> SDNodeXForms;
  RecordMap<TreePattern> PatternFragments;
  RecordMap<DAGDefaultOperand> DefaultOperands;

  const Record* IntrinsicVoidNode = nullptr;
  const Record* IntrinsicWithChainNode = nullptr;
  const Record* IntrinsicWithoutChainNode = nullptr;
  const Record* BitconvertNode = nullptr;

  std::vector<PatternToMatch> PatternsToMatch;
};

} // namespace vorn
