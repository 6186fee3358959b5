// The two ways of finding out which part of a match each group took.

#pragma once

#include "Engine.h"
#include "Scanner.h"

#include <span>
#include <vector>

namespace vorn::regex {

/// Sets the groups of Ops, which have no back references and are known to match Range. From left to
/// right, each construct takes the longest text that lets the rest match.
void dissect(const Scanner& Scan, OpRange Ops, TextRange Range, std::span<vorn_regmatch_t> Groups);

/// Decides whether a candidate match of a program with back references is a match, by trying one
/// path after the other.
class Backtracker {
public:
  /// Where only whether there is a match is asked, any alternative that matches answers it. Then
  /// each alternative of the choice that every path meets first has steps of its own, so that one
  /// that takes too long keeps no other from answering.
  Backtracker(const Scanner& Scan, bool IsYesOrNo);

  /// Sets Groups, which must be unset, if the program matches exactly Range; otherwise leaves them
  /// unset. There can be exponentially many paths, so once all calls together have taken too many
  /// steps, in each alternative that has steps of its own, the answer is VORN_REG_ESPACE.
  RegexStatus match(TextRange Range, std::span<vorn_regmatch_t> Groups);

private:
  struct Path {
    size_t State;
    size_t Position;
    unsigned EmptyReferences = 0;
    /// How many entries of Changes were made on the way here.
    size_t NumChanges = 0;
  };

  struct Change {
    int64_t* Variable;
    int64_t OldValue;
  };

  bool step(Path& Current, size_t End, std::span<vorn_regmatch_t> Groups);
  bool matchReference(Path& Current, size_t End, size_t Group, vorn_regmatch_t Referent) const;
  /// Notes that, should Current fail, its position may be tried with State.
  void tryLater(Path Current, size_t State);
  void assign(int64_t& Variable, size_t Position);
  void undoChangesFrom(size_t NumChanges);
  /// The entry of StepsLeft for the alternative that State begins, or 0.
  size_t getCounterOfAlternative(size_t State) const {
    return CounterOfAlternative.empty() ? 0 : CounterOfAlternative[State];
  }

  const Scanner& Scan;
  const vorn_regprog& Program;
  static constexpr size_t MaxSteps = size_t(1) << 24;
  /// The steps left before the choice that every path enters once, before it can branch, or in all
  /// where its alternatives do not count apart; then those left in each of its alternatives.
  std::vector<size_t> StepsLeft;
  /// For the OP_CHOICE_BEGIN and the OP_OR_NEXT of that choice, which begin its alternatives, their
  /// entry of StepsLeft; 0 for every other state. Empty where alternatives do not count apart.
  std::vector<size_t> CounterOfAlternative;
  /// Kept here rather than on the call stack, which a long pattern would overflow.
  std::vector<Path> Untried;
  std::vector<Change> Changes;
  /// For each OP_PLUS_BEGIN, the position at which its current iteration began.
  std::vector<int64_t> IterationStarts = std::vector<int64_t>(Program.Ops.size());
};

} // namespace vorn::regex
