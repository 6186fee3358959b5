// How many bytes the steps of a matcher tree take in the table.
//
// Numbers that may be large are written seven bits to a byte, the lowest first, with the top bit
// set in every byte but the last. That form is called VBR, for variable bit rate.

#pragma once

#include "ISel/DAGISelMatcher.h"
#include "ISel/DAGISelSupportFunctions.h"
#include "vorn/ADT/ArrayRef.h"

#include <cstdint>
#include <vector>

namespace vorn {

inline constexpr unsigned VBRBitsPerByte = 7;
/// The top bit of a byte, and the first number that takes two.
inline constexpr unsigned VBRMoreBytes = 1 << VBRBitsPerByte;

/// A fatal error at `Owner` unless `Name`, whose parts may be separated by "::" and which may start
/// with one, can be written as code. The table names nodes, instructions, registers and their
/// classes by their enumerators.
void checkQualifiedName(StringRef Name, const Record* Owner, StringRef What);

/// The same for the namespace of such a name, if it has one. The names themselves are checked where
/// the target reads them.
void checkNamespace(StringRef Namespace, const Record* Owner);

/// The bytes that a number takes in VBR form.
unsigned vbrSize(uint64_t Val);

/// The bytes of the label between the size of a branch and the branch itself; 0 for a scope.
unsigned getLabelSize(const Matcher& Branching);

/// Whether the number of the register takes two bytes.
bool hasWideRegister(const EmitRegisterMatcher& Emit);

/// Whether the step has an opcode of its own that implies its operands.
bool hasImpliedSlot(const EmitMergeInputChainsMatcher& Merge);

/// The bytes of a step that has no branches.
unsigned getPlainStepSize(const Matcher& M);

/// All that the table of one tree needs before it is written. Each branch is preceded by its size,
/// for the interpreter to skip it, so sizes are measured from the leaves up. The same walk, in the
/// order of the table, numbers the code that the steps call and checks that each operand of one
/// byte fits, so that writing the table cannot fail.
///
/// The sizes of the branches and the numbers of the code are listed in the order in which the
/// table is written, so that its writer takes them in turn.
class MatcherLayout {
public:
  /// Numbers the code in `Support`. An operand that does not fit is a fatal error.
  MatcherLayout(const Matcher* Root, SupportFunctions& Support)
      : TotalSize(measureChain(Root, Support)) {}

  unsigned getTotalSize() const { return TotalSize; }

  /// The sizes of the chains below the scopes and switches.
  ArrayRef<unsigned> getBranchSizes() const { return BranchSizes; }

  /// The numbers of the pattern predicates, node predicates, complex patterns and transforms that
  /// the steps call.
  ArrayRef<unsigned> getCodeNumbers() const { return CodeNumbers; }

private:
  unsigned measureChain(const Matcher* Chain, SupportFunctions& Support);
  unsigned measureBranches(const Matcher& M, SupportFunctions& Support);
  unsigned numberCode(const Matcher& M, SupportFunctions& Support);

  std::vector<unsigned> BranchSizes;
  std::vector<unsigned> CodeNumbers;
  const unsigned TotalSize;
};

} // namespace vorn
