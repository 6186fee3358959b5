// The order in which the pattern database is built, its simple records and its lookups.

#include "Patterns/CodeGenDAGPatterns.h"

#include "Target/CodeGenRegisters.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <iterator>
#include <ranges>
#include <utility>

namespace vorn {
namespace {

// Fills the pattern database from the target's records in one run of the constructor, then answers
// lookups by record. What is asked of a record at many tree nodes sits in the table `Facts`, and
// rarer things in hash maps of owned values. The `find` lookups return null where nothing is
// stored, while most `get` lookups stop with a fatal error at the record. Several const lookups
// compute their answer on first use and keep it in mutable members. The functions that make tree
// nodes copy a record's roles into the node, so that later steps need not look them up again.
template <typename T>
const T* find(const DenseMap<const Record*, std::unique_ptr<T>>& Map, const Record* R) {
  const auto Entry = Map.find(R);
  return Entry == Map.end() ? nullptr : Entry->second.get();
}

/// A description with base classes of its own can put any record where one of `Class` belongs.
template <typename T>
const T& get(const DenseMap<const Record*, std::unique_ptr<T>>& Map, const Record* R,
             StringRef Class) {
  if (const T* Value = find(Map, R))
    return *Value;
  PrintFatalError(R, "'" + R->getName() + "' is not derived from '" + Class + "'!");
}

} // namespace

// The order matters. Parsing a fragment looks up its transform, so the transforms are read before
// it. Flags are inferred from the patterns of instructions and from `PatternsToMatch`, so both are
// complete by then, variants included, and verification compares the patterns with the inferred
// flags.
CodeGenDAGPatterns::CodeGenDAGPatterns(RecordKeeper& Records) : Records(Records), Target(Records) {
  loadIntrinsics();
  ParseNodeInfo();
  ParseNodeTransforms();
  ParseComplexPatterns();
  ParsePatternFragments(/*OutFrags=*/false);
  ParseDefaultOperands();
  ParseInstructions();
  ParsePatternFragments(/*OutFrags=*/true);
  ParsePatterns();
  GenerateVariants();
  InferInstructionFlags();
  VerifyInstructionFlags();
}

void CodeGenDAGPatterns::loadIntrinsics() {
  for (const bool WantTarget : {false, true})
    for (CodeGenIntrinsic& Intrinsic : LoadIntrinsics(Records, WantTarget)) {
      // The number is taken before the intrinsic is appended, so the first gets 1 and lies at
      // index 0. `TheDef` is read here because the next line moves the intrinsic away.
      IntrinsicIDs[Intrinsic.TheDef] = Intrinsics.size() + 1;
      Intrinsics.push_back(std::move(Intrinsic));
    }
}

// These three read their records last to first, which decides the error that is reported.

void CodeGenDAGPatterns::ParseNodeInfo() {
  // Reading each type profile once saves 12 M instructions on a target of 5,000 nodes.
  TypeProfileConstraints Profiles;
  for (const Record* R : Records.getAllDerivedDefinitions("SDNode") | std::views::reverse) {
    NumberedSDNodes.push_back(std::make_unique<SDNodeInfo>(R, Profiles));
    // Taken after the push, so numbers start at 1 and 0 is left to mean that the record is no
    // selection node.
    Facts[R].NodeInfoNumber = NumberedSDNodes.size();
  }
  // These lookups demand a parsed `SDNodeInfo`, so they must follow the loop. `bitconvert` goes
  // without that check and may be absent.
  IntrinsicVoidNode = getSDNodeNamed("intrinsic_void");
  IntrinsicWithChainNode = getSDNodeNamed("intrinsic_w_chain");
  IntrinsicWithoutChainNode = getSDNodeNamed("intrinsic_wo_chain");
  BitconvertNode = Records.getDef("bitconvert");
}

void CodeGenDAGPatterns::ParseNodeTransforms() {
  for (const Record* R : Records.getAllDerivedDefinitions("SDNodeXForm") | std::views::reverse)
    SDNodeXForms[R] = std::make_unique<NodeXForm>(
        NodeXForm{R->getValueAsDef("Opcode"), R->getValueAsString("XFormFunction")});
}

void CodeGenDAGPatterns::ParseComplexPatterns() {
  // Sets this one field. `RolesKnown` stays false, so the first request for the record's roles
  // still works them out.
  for (const Record* R : Records.getAllDerivedDefinitions("ComplexPattern") | std::views::reverse)
    Facts[R].Complex = std::make_unique<ComplexPattern>(R);
}

const Record* CodeGenDAGPatterns::getSDNodeNamed(const std::string& Name) const {
  const Record* R = Records.getDef(Name);
  if (!R || !findSDNodeInfo(R))
    PrintFatalError("Error getting SDNode '" + Name + "'!");
  return R;
}

const SDNodeInfo& CodeGenDAGPatterns::getSDNodeInfo(const Record* R) const {
  if (const SDNodeInfo* Info = findSDNodeInfo(R))
    return *Info;
  PrintFatalError(R, "'" + R->getName() + "' is not derived from 'SDNode'!");
}

const SDNodeInfo* CodeGenDAGPatterns::findSDNodeInfo(const Record* R) const {
  // A record may lack an entry, or have one that was made for other facts, with the number still
  // 0. Both give null.
  const RecordFacts* Known = Facts.find(R);
  return Known && Known->NodeInfoNumber ? NumberedSDNodes[Known->NodeInfoNumber - 1].get()
                                        : nullptr;
}

const NodeXForm& CodeGenDAGPatterns::getSDNodeTransform(const Record* R) const {
  return get(SDNodeXForms, R, "SDNodeXForm");
}

const ComplexPattern& CodeGenDAGPatterns::getComplexPattern(const Record* R) const {
  if (const RecordFacts* Known = Facts.find(R); Known && Known->Complex)
    return *Known->Complex;
  PrintFatalError(R, "'" + R->getName() + "' is not derived from 'ComplexPattern'!");
}

const DAGDefaultOperand& CodeGenDAGPatterns::getDefaultOperand(const Record* R) const {
  return get(DefaultOperands, R, "OperandWithDefaultOps");
}

const DAGInstruction& CodeGenDAGPatterns::getInstruction(const Record* R) const {
  if (const DAGInstruction* Inst = findInstruction(R))
    return *Inst;
  PrintFatalError(R, "'" + R->getName() + "' is not derived from 'Instruction'!");
}

const TreePattern* CodeGenDAGPatterns::getPatternFragment(const Record* R) const {
  return &get(PatternFragments, R, "PatFrag");
}

const TreePattern* CodeGenDAGPatterns::findPatternFragment(const Record* R) const {
  return find(PatternFragments, R);
}

const DAGInstruction* CodeGenDAGPatterns::findInstruction(const Record* R) const {
  // An entry can exist without an instruction, for example that of a register class. The pointer
  // in it is then null, as if there were no entry.
  const RecordFacts* Known = Facts.find(R);
  return Known ? Known->Instruction.get() : nullptr;
}

bool CodeGenDAGPatterns::hasDefaultValues(const Record* Operand) const {
  // False both for an operand that was never parsed as one with defaults and for one whose list of
  // defaults is empty.
  const DAGDefaultOperand* Default = find(DefaultOperands, Operand);
  return Default && !Default->DefaultOps.empty();
}

const CodeGenIntrinsic& CodeGenDAGPatterns::getIntrinsic(const Record* R) const {
  return Intrinsics[getIntrinsicID(R) - 1];
}

unsigned CodeGenDAGPatterns::getIntrinsicID(const Record* R) const { return IntrinsicIDs.at(R); }

const CodeGenIntrinsic* CodeGenDAGPatterns::getIntrinsicByID(int64_t ID) const {
  // With 3 intrinsics, 1 to 3 are valid, while 0, 4 and negative numbers give null. `std::ssize`
  // keeps the comparison signed.
  return ID >= 1 && ID <= std::ssize(Intrinsics) ? &Intrinsics[ID - 1] : nullptr;
}

const CodeGenDAGPatterns::RecordFacts& CodeGenDAGPatterns::findRoles(const Record* R) const {
  // The entry may already hold node information or a complex pattern, so its existence does not
  // show that the roles were found. `RolesKnown` records that.
  RecordFacts& Known = Facts[R];
  Known.Roles = RoleSource.getRoles(R);
  Known.RolesKnown = true;
  return Known;
}

const std::pair<EEVT::TypeSet, bool>& CodeGenDAGPatterns::getRegisterClassTypes(
    const Record* ClassDef) const {
  // The pair is allocated on its own, so the reference returned does not depend on where the table
  // keeps its entry.
  auto& Known = Facts[ClassDef].RegisterClassTypes;
  if (!Known) {
    const auto& VTs = Target.getRegBank().getRegClass(ClassDef)->VTs;
    const EEVT::TypeSet Types(VTs);
    // The set holds a repeated type once. A class that lists i32, f32, i32 gives a set of 2
    // against a list of 3, so the flag is true.
    Known = std::make_unique<std::pair<EEVT::TypeSet, bool>>(Types, Types.size() != VTs.size());
  }
  return *Known;
}

const EEVT::TypeSet& CodeGenDAGPatterns::getLegalTypes() const {
  if (!LegalTypes)
    LegalTypes.emplace(Target.getLegalTypes());
  return *LegalTypes;
}

const std::string& CodeGenDAGPatterns::getPredicateCheck(const PatternToMatch& Pattern) const {
  // The first pattern with a list reports what is wrong with it, as each pattern did alone.
  const auto [Entry, IsNew] = PredicateChecks.try_emplace(Pattern.getPredicates());
  // Whether the entry is new decides, not whether the text is empty, so a list whose check is the
  // empty string is also worked out once.
  if (IsNew)
    Entry->second = Pattern.getPredicateCheck();
  return Entry->second;
}

TreePatternNode* CodeGenDAGPatterns::makeOperatorNode(const Record* Operator,
                                                      ArrayRef<TreePatternNode*> Children,
                                                      unsigned NumResults) const {
  const auto& [OperatorRoles, NodeInfoNumber] = getFacts(Operator);
  TreePatternNode& Node = Nodes.emplace_back(Operator, OperatorRoles, Children, NumResults);
  // Lets `getSDNodeInfo` index the vector without a lookup by record. A node made before
  // `ParseNodeInfo` has numbered its operator would keep 0 and take the slower way.
  Node.setNodeInfoNumber(NodeInfoNumber);
  return &Node;
}

TreePatternNode* CodeGenDAGPatterns::makeLeaf(const Init* Value) const {
  const Record* R = getDefOrNull(Value);
  // A value that names no record, such as an integer, gets empty roles.
  return &Nodes.emplace_back(Value, R ? getFacts(R).first : RecordRoles());
}

} // namespace vorn
