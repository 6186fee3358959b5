// Gives each class whose operands have variants a transition, and a class to go to, for every way
// in which the variants resolve.

#include "Target/CodeGenSchedule.h"

#include "Target/CodeGenScheduleVariants.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <utility>

#define DEBUG_TYPE "subtarget-emitter"

namespace vorn {
namespace {

/// All classes together must stay below this multiple of the classes that instructions have.
constexpr size_t ClassGrowthLimit = 6;

std::vector<OperandSeq> expandOperands(const CodeGenSchedModels& SchedModels,
                                       ArrayRef<unsigned> Operands, bool IsRead) {
  std::vector<OperandSeq> Seqs;
  Seqs.reserve(Operands.size());
  IdxVec Leaves;
  for (const unsigned Idx : Operands) {
    Leaves.clear();
    SchedModels.expandRWSequence(Idx, Leaves, IsRead);
    DEBUG(dbgs() << '(' << formatIndices(Leaves) << ") ");

    // An implied sequence has no record, but its members do.
    const CodeGenSchedRW& RW = SchedModels.getSchedRW(Idx, IsRead);
    OperandSeq& Seq = Seqs.emplace_back();
    Seq.Source = RW.TheDef ? RW.TheDef : SchedModels.getSchedRW(Leaves.front(), IsRead).TheDef;
    for (const unsigned Leaf : Leaves)
      Seq.RWs.push_back({Leaf});
  }
  return Seqs;
}

RecVec getPredicates(const PredTransition& Trans) {
  RecVec Predicates;
  for (const PredCheck& Check : Trans.Term)
    if (Predicates.empty() || Predicates.back() != Check.Predicate)
      Predicates.push_back(Check.Predicate);
  return Predicates;
}

} // namespace

// These functions append to `SchedClasses`, so they hold on to classes by index only.
void CodeGenSchedModels::inferSchedClasses() {
  DEBUG(dbgs() << NumInstrSchedClasses << " instr sched classes.\n");
  PredTransitions Engine(*this);
  for (unsigned Idx = 0; Idx != SchedClasses.size(); ++Idx) {
    inferFromItinClass(Engine, SchedClasses[Idx].ItinClassDef, Idx);
    inferFromInstRWs(Engine, Idx);
    if (const CodeGenSchedClass& SC = SchedClasses[Idx]; !SC.Writes.empty())
      inferFromRW(Engine, SC.Writes, SC.Reads, Idx, SC.ProcIndices);
  }
}

void CodeGenSchedModels::inferFromItinClass(PredTransitions& Engine, const Record* ItinClassDef,
                                            unsigned FromIdx) {
  std::optional<unsigned> PreviousProcIdx;
  for (const auto& [ProcIdx, Def] : getItinRWs(ItinClassDef)) {
    if (std::exchange(PreviousProcIdx, ProcIdx) == ProcIdx)
      PrintFatalError(Def, "Duplicate itinerary class " + ItinClassDef->getName() +
                               " in ItinResources for " + ProcModels[ProcIdx].ModelName);
    inferFromOverride(Engine, Def, FromIdx);
  }
}

// A class with InstRW records is split only while some of its instructions stay behind, so each
// of the records still matters.
void CodeGenSchedModels::inferFromInstRWs(PredTransitions& Engine, unsigned SCIdx) {
  const RecVec InstRWs = SchedClasses[SCIdx].InstRWs; // A copy, as the class may move.
  for (const Record* Def : InstRWs)
    inferFromOverride(Engine, Def, SCIdx);
}

/// `Def` is an ItinRW or an InstRW record.
void CodeGenSchedModels::inferFromOverride(PredTransitions& Engine, const Record* Def,
                                           unsigned FromIdx) {
  IdxVec Writes, Reads;
  findOverrideRWs(Def, Writes, Reads);
  inferFromRW(Engine, Writes, Reads, FromIdx, {getProcModel(Def).Index});
}

/// The lists may belong to a class: they are copied before any class is added.
void CodeGenSchedModels::inferFromRW(PredTransitions& Engine, ArrayRef<unsigned> OperWrites,
                                     ArrayRef<unsigned> OperReads, unsigned FromIdx,
                                     const IdxVec& ProcIndices) {
  PredTransition Seed;
  Seed.ProcIndices = ProcIndices;
  DEBUG(dbgs() << "INFER RW proc(" << formatIndices(ProcIndices) << ") ");
  Seed.WriteSeqs = expandOperands(*this, OperWrites, /*IsRead=*/false);
  DEBUG(dbgs() << " Reads: ");
  Seed.ReadSeqs = expandOperands(*this, OperReads, /*IsRead=*/true);
  DEBUG(dbgs() << '\n');

  // Without a predicate there is nothing to decide at run time.
  for (const PredTransition& Trans : Engine.resolve(std::move(Seed)))
    if (!Trans.Term.empty())
      addTransition(Trans, FromIdx);
}

void CodeGenSchedModels::addTransition(const PredTransition& Trans, unsigned FromIdx) {
  const IdxVec Writes = getResolvedOperands(Trans, /*IsRead=*/false);
  const IdxVec Reads = getResolvedOperands(Trans, /*IsRead=*/true);
  const unsigned ToClass = addSchedClass(nullptr, Writes, Reads, Trans.ProcIndices);

  CodeGenSchedClass& From = SchedClasses[FromIdx];
  From.Transitions.push_back({ToClass, Trans.ProcIndices, getPredicates(Trans)});
  if (const size_t Limit = ClassGrowthLimit * NumInstrSchedClasses; SchedClasses.size() >= Limit) {
    const Record* Variant = Trans.Term.front().Variant;
    PrintFatalError(Variant, "Too many scheduling classes: resolving '" + Variant->getName() +
                                 "' in class '" + From.Name + "' reaches the limit of " +
                                 Twine(Limit));
  }
}

/// One read, or one write, for each operand.
IdxVec CodeGenSchedModels::getResolvedOperands(const PredTransition& Trans, bool IsRead) {
  IdxVec Operands;
  for (const auto& [Source, RWs] : Trans.getSeqs(IsRead)) {
    if (RWs.empty())
      PrintFatalError(Source, "SchedReadWrite '" + Source->getName() +
                                  "' resolves to nothing under the predicate '" +
                                  Trans.Term.back().Predicate->getName() + "'");
    IdxVec Seq;
    for (const PendingRW& RW : RWs)
      Seq.push_back(RW.Index);
    Operands.push_back(findOrInsertRW(Seq, IsRead));
  }
  return Operands;
}

} // namespace vorn
