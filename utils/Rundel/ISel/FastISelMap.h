// The patterns that the fast selector can use: one node, on registers and constants, that becomes
// one instruction with the same operands.

#pragma once

#include "ISel/FastISelSignature.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {

class CodeGenDAGPatterns;
class PatternToMatch;
class SDNodeInfo;

/// A name such as "ISD::ADD" as the pieces of an identifier that are joined by "_": a leading "::"
/// is dropped, and the name is cut at the first "::" after it, if there is one.
std::pair<StringRef, std::optional<StringRef>> splitLegalName(StringRef Name);

/// Appends the pieces of `Name` joined by "_".
void appendLegalName(StringRef Name, std::string& Out);

/// What to emit for one pattern.
struct InstructionMemo {
  std::string InstName;

  /// An `EXTRACT_SUBREG` has the text of its sub-register index in place of a class.
  const CodeGenRegisterClass* ResultClass = nullptr;
  std::string SubRegText;

  /// For each operand, the register that it must be copied to, or "" if it is passed as it is.
  std::vector<std::string> InputPhysRegs;

  std::string PatternPredicate; ///< Empty if the pattern always applies.
};

/// Files the usable patterns under the keys on which the generated functions dispatch.
class FastISelMap {
public:
  /// By complexity, and then in order of collection.
  using PredMap = std::multimap<int, InstructionMemo>;
  using ResultTypeMap = std::map<MVT::SimpleValueType, PredMap>;
  using OperandTypeMap = std::map<MVT::SimpleValueType, ResultTypeMap>;
  using OpcodeMap = std::map<std::string, OperandTypeMap>;

  /// Passes over the patterns that are too complicated. Two that the generated code could not tell
  /// apart are a fatal error.
  void collectPatterns(const CodeGenDAGPatterns& CGP);

  std::map<OperandsSignature, OpcodeMap> PatternsBySignature;

  /// For a signature without predicates, those that add predicates to its constants.
  std::map<OperandsSignature, std::set<OperandsSignature>> ConstantFormVariants;

  /// Includes the predicates of patterns that turned out unusable after their operands were read.
  ImmPredicateSet ImmediatePredicates;

private:
  void collectPattern(const PatternToMatch& Pattern, const CodeGenDAGPatterns& CGP);
  void checkLegalName(const OpcodeMap& Opcodes, const SDNodeInfo& Node);

  std::set<std::pair<const PredMap*, std::string>> PredicatesSeen;

  /// The spelling of each opcode of a signature by the piece of the function names that it gives.
  std::unordered_map<const OpcodeMap*, std::unordered_map<std::string, std::string>>
      OpcodesByLegalName;
};

} // namespace vorn
