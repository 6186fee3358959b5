// How many bytes the steps of a matcher tree take in the table.
//
// Numbers that may be large are written seven bits to a byte, the lowest first, with the top bit
// set in every byte but the last. That form is called VBR, for variable bit rate.

#pragma once

#include "ISel/DAGISelMatcher.h"
#include "vorn/ADT/DenseMap.h"

#include <cstdint>

namespace vorn {

inline constexpr unsigned VBRBitsPerByte = 7;
/// The top bit of a byte, and the first number that takes two.
inline constexpr unsigned VBRMoreBytes = 1 << VBRBitsPerByte;

/// The bytes that a number takes in VBR form.
unsigned vbrSize(uint64_t Val);

/// The bytes of the label between the size of a branch and the branch itself; 0 for a scope.
unsigned getLabelSize(const Matcher& Branching);

/// Whether the number of the register takes two bytes.
bool hasWideRegister(const EmitRegisterMatcher& Emit);

/// Whether the step has an opcode of its own that implies its operands.
bool hasImpliedSlot(const EmitMergeInputChainsMatcher& Merge);

/// The sizes within one tree. Each branch is preceded by its size, for the interpreter to skip it,
/// so sizes are measured from the leaves up before anything is written.
class MatcherLayout {
public:
  explicit MatcherLayout(const Matcher* Root) { TotalSize = measureChain(Root); }

  unsigned getTotalSize() const { return TotalSize; }
  unsigned getBranchSize(const MatcherChain& Branch) const {
    return BranchSizes.lookup(Branch.get());
  }

  /// The bytes of one step, with its branches but without the steps that follow.
  unsigned getStepSize(const Matcher& M) const;

private:
  unsigned measureChain(const Matcher* Chain);

  DenseMap<const Matcher*, unsigned> BranchSizes;
  unsigned TotalSize;
};

} // namespace vorn
