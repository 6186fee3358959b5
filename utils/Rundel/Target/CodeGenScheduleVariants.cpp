// Substitutes the choices of variants, pruning those that contradict an earlier choice or belong
// to another processor.

#include "Target/CodeGenScheduleVariants.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <utility>

// Takes the operands of one class and returns a transition for each combination of choices that do
// not contradict each other. The work goes in rounds: each rebuilds the whole list of transitions
// from the last one, entry by entry, and where several choices apply, the transition is copied for
// each further one. What a choice selects may have variants again, which the next round handles,
// until none are left. Earlier predicates and processors rule out later choices, and limits on
// transitions and entries stop a class whose combinations would fill the memory.
#define DEBUG_TYPE "subtarget-emitter"

namespace vorn {
namespace {

/// Independent variants multiply. This many transitions of one class are a mistake, and a few more
/// variants would exhaust the memory.
constexpr size_t MaxTransitions = 1 << 17;
/// Repeated sequences multiply with them, and with each other.
constexpr size_t MaxEntries = 1 << 24;

/// Whether `Term` has already chosen against `Pred` in a variant that offers it.
bool mutuallyExclusive(const Record* Pred, ArrayRef<PredCheck> Term) {
  // The first check that bears on Pred decides. If V offers P1 and P2 and has chosen P1, then P1
  // may hold again, P2 may not, and a P3 that V does not offer stays open.
  for (const PredCheck& Check : Term) {
    if (Check.Predicate == Pred)
      return false;
    for (const Record* Choice : Check.Variant->getValueAsListOfDefs("Variants"))
      if (Choice->getValueAsDef("Predicate") == Pred)
        return true;
  }
  return false;
}

} // namespace

std::vector<PredTransition> PredTransitions::resolve(PredTransition Seed) {
  // Entry 0 is a root that ends the chains of parents. The rest must go, as the addresses in it
  // may be stale: findOrInsertRW can move the lists between two calls.
  Substitutions.assign(1, {nullptr, 0});
  Results.clear();
  Results.push_back(std::move(Seed));
  const auto HasVariants = [&](const PredTransition& Trans) { return anyAliasedVariant(Trans); };
  while (std::ranges::any_of(Results, HasVariants)) {
    NumEntries = 0;
    // The old list lives on in the loop while expandTransition fills Results, so Trans never
    // refers into the list that grows.
    for (const PredTransition& Trans : std::exchange(Results, {}))
      expandTransition(Trans);
    DEBUG(dump());
  }
  return std::move(Results);
}

bool PredTransitions::hasAliasedVariants(const CodeGenSchedRW& RW) {
  if (RW.HasVariants || RW.Aliases.empty())
    return RW.HasVariants;
  // An empty answer marks a question still open, so finding one here means that the aliases lead
  // back to RW. Answers are kept between calls of resolve. Only entries with a record get aliases,
  // so TheDef is not null here.
  if (const auto [Known, IsNew] = AliasedVariants.insert({RW.TheDef, std::nullopt}); !IsNew) {
    if (!Known->second)
      RW.reportCycle();
    return *Known->second;
  }
  const NestingGuard Guard(RW.getLoc());
  const bool Answer = std::ranges::any_of(RW.Aliases, [&](const Record* AliasDef) {
    return leadsToVariants(SchedModels.getAliasTarget(AliasDef));
  });
  // Looks the key up again, since the nested questions may have inserted others and moved the
  // entry.
  AliasedVariants[RW.TheDef] = Answer;
  return Answer;
}

bool PredTransitions::leadsToVariants(const CodeGenSchedRW& AliasTarget) {
  IdxVec Leaves;
  SchedModels.expandRWSequence(AliasTarget.Index, Leaves, AliasTarget.IsRead);
  return std::ranges::any_of(Leaves, [&](unsigned Idx) {
    return hasAliasedVariants(SchedModels.getSchedRW(Idx, AliasTarget.IsRead));
  });
}

// A settled entry leads to variants through its aliases, but none applied to its transition.
// Without the flag, resolve would take it up again in each round and not end.
bool PredTransitions::isUnresolved(const PendingRW& Pending, bool IsRead) {
  return !Pending.IsSettled && hasAliasedVariants(SchedModels.getSchedRW(Pending.Index, IsRead));
}

bool PredTransitions::anyAliasedVariant(const PredTransition& Trans) {
  for (const bool IsRead : {false, true})
    for (const OperandSeq& Operand : Trans.getSeqs(IsRead))
      for (const PendingRW& Pending : Operand.RWs)
        if (isUnresolved(Pending, IsRead))
          return true;
  return false;
}

void PredTransitions::expandTransition(const PredTransition& Trans) {
  const size_t First = Results.size();
  // Starts with the checks and processors but no operands, which are put back one at a time.
  // Writes go first, so their choices restrict those of the reads.
  Results.push_back({Trans.Term, Trans.DistinctChecks, {}, {}, Trans.ProcIndices});
  for (const bool IsRead : {false, true})
    for (const OperandSeq& Operand : Trans.getSeqs(IsRead))
      substituteVariantOperand(Operand, IsRead, First);
}

/// Adds the operand to each transition from `First` on, forking them at its variants.
void PredTransitions::substituteVariantOperand(const OperandSeq& Operand, bool IsRead,
                                               size_t First) {
  for (size_t Pos = First; Pos < Results.size(); ++Pos)
    Results[Pos].getSeqs(IsRead).push_back({Operand.Source, {}});

  for (const PendingRW& Pending : Operand.RWs) {
    // Fixes the range before any fork. With First 0, 2 transitions and 3 choices that apply to
    // each, End stays 2 while the list grows to 6; the four copies already have their choice for
    // this entry and must not be given another.
    const size_t End = Results.size();
    if (!isUnresolved(Pending, IsRead)) {
      for (size_t Pos = First; Pos < End; ++Pos)
        append(Results[Pos].getSeqs(IsRead).back(), Pending);
      continue;
    }
    const CodeGenSchedRW& RW = SchedModels.getSchedRW(Pending.Index, IsRead);
    const unsigned SubstitutionIdx = beginSubstitution(RW, Pending.Substitution);
    for (size_t Pos = First; Pos < End; ++Pos)
      substituteVariants(RW, SubstitutionIdx, Pos);
  }
}

/// A choice that once applied to a transition applies to it ever after, so an entry that turns up
/// within its own replacement would do so without end.
unsigned PredTransitions::beginSubstitution(const CodeGenSchedRW& RW, unsigned Parent) {
  for (unsigned Idx = Parent; Idx != 0; Idx = Substitutions[Idx].Parent)
    if (Substitutions[Idx].Replaced == &RW)
      RW.reportCycle();
  Substitutions.push_back({&RW, Parent});
  return Substitutions.size() - 1;
}

/// Gives the first applicable choice to the transition at `Pos`, and each other to a copy of it.
void PredTransitions::substituteVariants(const CodeGenSchedRW& RW, unsigned SubstitutionIdx,
                                         size_t Pos) {
  const std::vector<TransVariant> Applicable = findApplicableVariants(RW, Results[Pos]);
  if (Applicable.empty()) {
    // Reached when no candidate is left and none was meant for all processors. An entry with
    // aliases alone then stands for itself; one with variants adds nothing to the operand.
    if (!RW.HasVariants)
      append(Results[Pos].getSeqs(RW.IsRead).back(), {.Index = RW.Index, .IsSettled = true});
    return;
  }
  // One choice reuses the transition itself: 10 transitions and 3 choices for one of them make 12,
  // hence the - 1.
  if (Results.size() + Applicable.size() - 1 > MaxTransitions)
    PrintFatalError(RW.TheDef, "With '" + RW.Name + "', the variants of one class have more than " +
                                   Twine(MaxTransitions) + " combinations");

  const size_t FirstCopy = Results.size();
  // The copies are made before any choice is put in; otherwise they would carry the first choice
  // as well.
  for (size_t Idx = 1; Idx < Applicable.size(); ++Idx)
    forkTransition(Pos);
  for (size_t Idx = 0; Idx != Applicable.size(); ++Idx)
    pushVariant(Applicable[Idx], SubstitutionIdx, Results[Idx == 0 ? Pos : FirstCopy + Idx - 1]);
}

void PredTransitions::forkTransition(size_t Pos) {
  for (const bool IsRead : {false, true})
    for (const OperandSeq& Operand : Results[Pos].getSeqs(IsRead))
      countEntries(Operand, Operand.RWs.size());
  Results.push_back(Results[Pos]);
}

std::vector<PredTransitions::TransVariant> PredTransitions::findApplicableVariants(
    const CodeGenSchedRW& RW, const PredTransition& Trans) const {
  std::vector<TransVariant> Variants;
  bool IsGeneric = false;
  const auto AddCandidates = [&](const CodeGenSchedRW& From, const Record* ModelOwner) {
    // For an alias, the model is that of the SchedAlias record, not of its target.
    const unsigned ModelIdx = SchedModels.getOptionalProcIdx(ModelOwner).value_or(AllProcessors);
    IsGeneric |= ModelIdx == AllProcessors;
    if (From.HasVariants) {
      for (const Record* Choice : From.TheDef->getValueAsListOfDefs("Variants"))
        Variants.push_back({Choice, &From, ModelIdx});
    } else if (From.IsSequence) {
      Variants.push_back({From.TheDef, &From, ModelIdx});
    }
  };
  if (RW.HasVariants)
    AddCandidates(RW, RW.TheDef);
  for (const Record* AliasDef : RW.Aliases)
    AddCandidates(SchedModels.getAliasTarget(AliasDef), AliasDef);

  std::erase_if(Variants, [&](const TransVariant& Each) { return !isApplicable(Each, Trans); });
  // If the candidates are all for particular processors, an empty list is no error and is left to
  // the caller.
  if (IsGeneric && Variants.empty())
    PrintFatalError(RW.TheDef, "No variant of this type has a matching predicate on any processor");
  return Variants;
}

bool PredTransitions::isApplicable(const TransVariant& Variant, const PredTransition& Trans) const {
  const Record* Def = Variant.VarOrSeqDef;
  // AllProcessors in front means that the transition is not tied to particular processors yet. If
  // it is tied to model 2, a choice for model 3 is dropped and one for all processors stays.
  if (Trans.ProcIndices.front() != AllProcessors && Variant.ModelIdx != AllProcessors) {
    const auto Count = std::ranges::count(Trans.ProcIndices, Variant.ModelIdx);
    if (Count == 0)
      return false;
    if (Count > 1)
      PrintFatalError(Def, "Multiple variants defined for processor " +
                               SchedModels.ProcModels[Variant.ModelIdx].ModelName +
                               " Ensure only one SchedAlias exists per RW.");
  }
  if (Variant.RW->IsSequence)
    return true;
  if (!Def->isSubClassOf("SchedVar"))
    PrintFatalError(
        Def, "'" + Def->getName() + "', a choice of '" + Variant.RW->Name + "', is not a SchedVar");
  // DistinctChecks holds the first occurrence of each check in the order of Term, so it gives the
  // same answer with less to walk.
  return !mutuallyExclusive(Def->getValueAsDef("Predicate"), Trans.DistinctChecks);
}

/// Commits `Trans` to the processor and the predicate of a choice, and returns what that selects.
IdxVec PredTransitions::recordChoice(const TransVariant& Variant, PredTransition& Trans) const {
  const CodeGenSchedRW& RW = *Variant.RW;
  // From models 1 and 2, a choice for model 2 leaves just 2, which rules out later choices for
  // model 1.
  if (Variant.ModelIdx != AllProcessors)
    Trans.ProcIndices = {Variant.ModelIdx};
  if (RW.IsSequence)
    return {RW.Index};

  const PredCheck Check = {RW.TheDef, Variant.VarOrSeqDef->getValueAsDef("Predicate")};
  Trans.Term.push_back(Check);
  if (!std::ranges::count(Trans.DistinctChecks, Check))
    Trans.DistinctChecks.push_back(Check);
  IdxVec Selected;
  SchedModels.findRWs(Variant.VarOrSeqDef->getValueAsListOfDefs("Selected"), Selected, RW.IsRead);
  return Selected;
}

/// Puts what a choice selects into the last operand or, if it is variadic, into copies of that.
void PredTransitions::pushVariant(const TransVariant& Variant, unsigned SubstitutionIdx,
                                  PredTransition& Trans) {
  const CodeGenSchedRW& RW = *Variant.RW;
  const Record* Def = Variant.VarOrSeqDef;
  const IdxVec Selected = recordChoice(Variant, Trans);
  std::vector<OperandSeq>& Operands = Trans.getSeqs(RW.IsRead);
  // The first selected entry goes into the operand that is there; for a variadic variant the
  // others get copies behind it. If the last operand has index 2 and the choice selects 3, then
  // operands 2, 3 and 4 each hold the earlier entries plus the leaves of one selected entry.
  size_t OperIdx = Operands.size() - 1;
  if (RW.IsVariadic) {
    if (Selected.empty())
      PrintFatalError(Def, "Choice '" + Def->getName() + "' of the variadic variant '" + RW.Name +
                               "' selects nothing");
    countEntries(Operands.back(), (Selected.size() - 1) * Operands.back().RWs.size());
    Operands.insert(Operands.end(), Selected.size() - 1, OperandSeq(Operands.back()));
  }
  for (const unsigned SelectedIdx : Selected) {
    IdxVec Leaves;
    // Expanded without a processor, so leaves with variants or aliases wait for the next round.
    // SubstitutionIdx ties each leaf to its origin, which beginSubstitution follows.
    SchedModels.expandRWSequence(SelectedIdx, Leaves, RW.IsRead);
    for (const unsigned Leaf : Leaves)
      append(Operands[OperIdx], {Leaf, SubstitutionIdx});
    if (RW.IsVariadic)
      ++OperIdx;
  }
}

void PredTransitions::append(OperandSeq& Operand, PendingRW Pending) {
  countEntries(Operand, 1);
  Operand.RWs.push_back(Pending);
}

/// Accounts for reads or writes that are about to be added to `Operand`, or to copies of it.
void PredTransitions::countEntries(const OperandSeq& Operand, size_t Added) {
  // The count spans all transitions of the round, not just this operand.
  NumEntries += Added;
  if (NumEntries > MaxEntries)
    PrintFatalError(Operand.Source, "With '" + Operand.Source->getName() +
                                        "', the variants of one class expand to more than " +
                                        Twine(MaxEntries) + " reads and writes");
}

// Shows the checks and the writes of each transition; reads are not printed.
void PredTransitions::dump() const {
  const auto CheckText = [](const PredCheck& Check) {
    return Check.Variant->getName() + ':' + Check.Predicate->getName();
  };
  const auto WriteName = [&](const PendingRW& Write) {
    return SchedModels.getSchedWrite(Write.Index).Name;
  };
  dbgs() << "Expanded Variants:\n";
  for (const PredTransition& Trans : Results) {
    dbgs() << '{' << join(Trans.Term, ", ", CheckText) << "},\n  => {";
    for (const OperandSeq& Operand : Trans.WriteSeqs)
      dbgs() << '(' << join(Operand.RWs, ", ", WriteName) << "),";
    dbgs() << "}\n";
  }
}

} // namespace vorn
