// One selectable pattern: what to match, what to emit, when, and with which priority.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CodeGenDAGPatterns;
class ListInit;
class Record;
class TreePatternNode;

/// A pattern of an instruction or of a `Pattern` record, or a variant of one.
class PatternToMatch {
public:
  /// Reads the predicates and the added complexity from `SrcRecord`.
  PatternToMatch(const Record* SrcRecord, TreePatternNode* SrcPattern, TreePatternNode* DstPattern,
                 std::vector<const Record*> DstRegs);

  /// The same pattern with an equivalent source tree, under an ID of its own.
  PatternToMatch makeVariant(TreePatternNode* Variant) const;

  const Record* getSrcRecord() const { return SrcRecord; }

  /// Lists are uniqued: two patterns have the same predicates exactly if these pointers are equal.
  const ListInit* getPredicates() const { return Predicates; }

  TreePatternNode* getSrcPattern() const { return SrcPattern; }
  TreePatternNode* getDstPattern() const { return DstPattern; }

  /// The registers that the source sets implicitly.
  const std::vector<const Record*>& getDstRegs() const { return DstRegs; }

  int64_t getAddedComplexity() const { return AddedComplexity; }

  /// Unique, and ascending in the order of definition.
  unsigned getID() const { return ID; }

  /// How much of the input the pattern covers, plus the added complexity. Walks the source tree.
  /// A sum that does not fit is a fatal error at the pattern's record.
  int getPatternComplexity(const CodeGenDAGPatterns& CDP) const;

  /// The C++ condition under which the pattern may be used; empty if it always may.
  std::string getPredicateCheck() const;

private:
  const Record* SrcRecord;
  const ListInit* Predicates;
  TreePatternNode* SrcPattern;
  TreePatternNode* DstPattern;
  std::vector<const Record*> DstRegs;
  int64_t AddedComplexity;
  unsigned ID;
};

} // namespace vorn
