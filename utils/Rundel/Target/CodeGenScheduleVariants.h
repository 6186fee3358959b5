// Resolves the variant reads and writes of a list of operands: every way to choose among them
// becomes one transition. Private to the scheduling models.

#pragma once

#include "Target/CodeGenSchedule.h"
#include "vorn/ADT/SmallVector.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vorn {

/// The choice of one predicate in one variant.
struct PredCheck {
  const Record* Variant;
  Record* Predicate;

  bool operator==(const PredCheck&) const = default;
};

/// A read or write within an operand of a transition.
struct PendingRW {
  unsigned Index;
  /// The substitution that put it there; 0 when it was there from the start.
  unsigned Substitution = 0;
  /// It has variants only through aliases, and none of those applies to the transition.
  bool IsSettled = false;
};

/// What one operand stands for under the choices made so far.
struct OperandSeq {
  /// The read or write that the operand started as, for errors.
  const Record* Source;
  SmallVector<PendingRW, 4> RWs;
};

/// Some choices, the processors on which they can be made, and the operands that result.
struct PredTransition {
  SmallVector<PredCheck, 4> Term;
  /// `Term` without its repeats, of which a repeated sequence of variants has thousands.
  SmallVector<PredCheck, 4> DistinctChecks;
  std::vector<OperandSeq> WriteSeqs;
  std::vector<OperandSeq> ReadSeqs;
  IdxVec ProcIndices;

  std::vector<OperandSeq>& getSeqs(bool IsRead) { return IsRead ? ReadSeqs : WriteSeqs; }
  const std::vector<OperandSeq>& getSeqs(bool IsRead) const {
    return IsRead ? ReadSeqs : WriteSeqs;
  }
};

/// Expands breadth first: each step replaces every variant by each of its choices, and leaves the
/// variants that those select to the next step.
class PredTransitions {
public:
  explicit PredTransitions(const CodeGenSchedModels& SchedModels) : SchedModels(SchedModels) {}

  /// The transitions, free of variants, that `Seed` leads to.
  std::vector<PredTransition> resolve(PredTransition Seed);

private:
  /// One thing that can take the place of a read or write.
  struct TransVariant {
    /// A choice of the variant `RW`, or the sequence `RW` itself.
    const Record* VarOrSeqDef;
    const CodeGenSchedRW* RW;
    unsigned ModelIdx;
  };

  /// The replacement of `Replaced`, itself put in place by the substitution `Parent`.
  struct Substitution {
    const CodeGenSchedRW* Replaced;
    unsigned Parent;
  };

  bool hasAliasedVariants(const CodeGenSchedRW& RW);
  bool leadsToVariants(const CodeGenSchedRW& AliasTarget);
  bool isUnresolved(const PendingRW& Pending, bool IsRead);
  bool anyAliasedVariant(const PredTransition& Trans);
  void expandTransition(const PredTransition& Trans);
  void substituteVariantOperand(const OperandSeq& Operand, bool IsRead, size_t First);
  unsigned beginSubstitution(const CodeGenSchedRW& RW, unsigned Parent);
  void substituteVariants(const CodeGenSchedRW& RW, unsigned SubstitutionIdx, size_t Pos);
  void forkTransition(size_t Pos);
  std::vector<TransVariant> findApplicableVariants(const CodeGenSchedRW& RW,
                                                   const PredTransition& Trans) const;
  bool isApplicable(const TransVariant& Variant, const PredTransition& Trans) const;
  IdxVec recordChoice(const TransVariant& Variant, PredTransition& Trans) const;
  void pushVariant(const TransVariant& Variant, unsigned SubstitutionIdx, PredTransition& Trans);
  void append(OperandSeq& Operand, PendingRW Pending);
  void countEntries(const OperandSeq& Operand, size_t Added);
  void dump() const;

  const CodeGenSchedModels& SchedModels;
  /// The transitions of the current step.
  std::vector<PredTransition> Results;
  /// The reads and writes in all of `Results`.
  size_t NumEntries = 0;
  std::vector<Substitution> Substitutions;
  /// The answers of `hasAliasedVariants`; empty while one is being worked out.
  DenseMap<const Record*, std::optional<bool>> AliasedVariants;
};

} // namespace vorn
