// Finds and numbers the scheduling reads and writes that a target uses, and expands their sequences
// and aliases.

#include "Target/CodeGenSchedule.h"

#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <utility>

// Walks from the operands of instructions, InstRW and ItinRW records, and from the targets of
// aliases, to the reads and writes they lead to, and gives each kind its own numbering from 1.
// Collecting comes first, then numbering, then linking, because sequences and aliases are linked
// through the numbers. After that, expansion turns an entry into a flat list of indices, with or
// without the aliases of one processor, and implied sequences can still join at the end of a list.
// Such growth may move a list, so an index outlives it but a reference may not.
#define DEBUG_TYPE "subtarget-emitter"

namespace vorn {
namespace {

/// Far beyond any real sequence; stops a mistyped "Repeat" from exhausting the memory.
constexpr int64_t MaxSequenceLength = 1 << 20;

const char* getKindName(bool IsRead) { return IsRead ? "SchedRead" : "SchedWrite"; }

/// Whether `Def`, which `User` names, is a read. Fatal when it is not a write either.
bool isRead(const Record* Def, const Record* User) {
  if (Def->isSubClassOf("SchedWrite"))
    return false;
  if (!Def->isSubClassOf("SchedRead"))
    PrintFatalError(Def, "'" + Def->getName() + "', used by '" + User->getName() +
                             "', is neither a SchedWrite nor a SchedRead");
  return true;
}

/// Gathers read and write records, with all that their sequences and variants lead to.
class SchedRWScanner {
public:
  RecVec Writes;
  RecVec Reads;

  void scanOperands(const Record* User, StringRef Field) {
    for (Record* Def : User->getValueAsListOfDefs(Field))
      if (!Visited.count(Def))
        scanSchedRW(Def, isRead(Def, User));
  }

  // Scans what the alias puts in place, but not the record it replaces. If nothing else leads to
  // that one, it gets no index and linkAlias rejects the alias.
  void scanAlias(const Record* AliasDef) {
    const Record* MatchDef = AliasDef->getValueAsDef("MatchRW");
    Record* TargetDef = AliasDef->getValueAsDef("AliasRW");
    const bool IsRead = isRead(MatchDef, AliasDef);
    if (!TargetDef->isSubClassOf(getKindName(IsRead)))
      PrintFatalError(AliasDef, IsRead ? "SchedRead Alias must be SchedRead"
                                       : "SchedWrite Alias must be SchedWrite");
    scanMember(TargetDef, IsRead, AliasDef);
  }

private:
  void scanSchedRW(Record* Def, bool IsRead) {
    // Marking the record before its members are scanned ends the walk on one that leads back to
    // itself, and keeps a record from being listed twice.
    if (!Visited.insert(Def).second)
      return;
    const NestingGuard Guard(Def->getLoc());
    (IsRead ? Reads : Writes).push_back(Def);
    if (Def->isSubClassOf("WriteSequence")) {
      for (Record* Member : Def->getValueAsListOfDefs("Writes"))
        scanMember(Member, IsRead, Def);
    } else if (Def->isSubClassOf("SchedVariant")) {
      for (const Record* Choice : Def->getValueAsListOfDefs("Variants"))
        for (Record* Selected : Choice->getValueAsListOfDefs("Selected"))
          scanMember(Selected, IsRead, Def);
    }
  }

  // Sequences and variants must stay within one kind. findRWs later looks their members up in the
  // list of that kind alone and has just an assertion against a miss.
  void scanMember(Record* Def, bool IsRead, const Record* User) {
    if (isRead(Def, User) != IsRead)
      PrintFatalError(Def, Twine(getKindName(!IsRead)) + " '" + Def->getName() + "' is used by '" +
                               User->getName() + "', which needs a " + getKindName(IsRead));
    scanSchedRW(Def, IsRead);
  }

  DenseSet<const Record*> Visited;
};

void checkSequence(const CodeGenSchedRW& RW) {
  const auto Fail = [&](const char* Problem) {
    PrintFatalError(RW.TheDef, "WriteSequence '" + RW.Name + "' " + Problem);
  };
  if (RW.IsRead)
    Fail("is not a SchedWrite");
  // expandRW looks at IsSequence before it takes an entry as a leaf, so the variants of such a
  // record would never be resolved.
  if (RW.HasVariants)
    Fail("cannot also be a SchedVariant");
  if (RW.TheDef->getValueAsListOfDefs("Writes").empty())
    Fail("has no members");
}

/// Repeats the tail of `RWSeq` from `Start` on, which is one round of the sequence `RW`.
void repeatTail(const CodeGenSchedRW& RW, int64_t Repeat, size_t Start, IdxVec& RWSeq) {
  const int64_t Length = RWSeq.size() - Start;
  if (Length == 0 || !RW.TheDef)
    return;
  // Dividing avoids the overflow that Length * Repeat could cause. With a Length of 3 the quotient
  // is 349525, so a Repeat of 349526 is fatal.
  if (Repeat > MaxSequenceLength / Length)
    PrintFatalError(RW.TheDef, "WriteSequence '" + RW.Name + "' expands to more than " +
                                   Twine(MaxSequenceLength) + " writes");
  RWSeq.resize(Start + Length * Repeat);
  // The source lies one round back and is filled by then. From 7 4 5 with Start 1 and Repeat 3,
  // the size becomes 1 + 2 * 3 = 7 and the result 7 4 5 4 5 4 5.
  for (size_t Pos = Start + Length; Pos < RWSeq.size(); ++Pos)
    RWSeq[Pos] = RWSeq[Pos - Length];
}

} // namespace

CodeGenSchedRW::CodeGenSchedRW(unsigned Idx, bool Read, Record* Def)
    : Index(Idx),
      Name(Def->getName()),
      TheDef(Def),
      IsRead(Read),
      HasVariants(Def->isSubClassOf("SchedVariant")),
      IsVariadic(HasVariants && Def->getValueAsBit("Variadic")),
      IsSequence(Def->isSubClassOf("WriteSequence")) {}

CodeGenSchedRW::CodeGenSchedRW(unsigned Idx, bool Read, ArrayRef<unsigned> Seq, std::string Name)
    : Index(Idx), Name(std::move(Name)), IsRead(Read), IsSequence(true), Sequence(Seq.vec()) {
  assert(Sequence.size() > 1 && "A single member stands for itself");
}

ArrayRef<SMLoc> CodeGenSchedRW::getLoc() const {
  return TheDef ? TheDef->getLoc() : ArrayRef<SMLoc>();
}

// The callers here ask this of sequences only, since the field is read without a check that the
// record has it. An implied sequence has no record and counts as one round.
int64_t CodeGenSchedRW::getRepeat() const { return TheDef ? TheDef->getValueAsInt("Repeat") : 1; }

void CodeGenSchedRW::reportCycle() const {
  PrintFatalError(getLoc(), "SchedReadWrite '" + Name + "' is defined in terms of itself");
}

void CodeGenSchedRW::dump() const {
  dbgs() << Name << (IsVariadic ? " (V) " : " ");
  if (IsSequence)
    dbgs() << '(' << formatIndices(Sequence) << ')';
}

std::string formatIndices(ArrayRef<unsigned> Indices) {
  return join(Indices, "", [](unsigned Idx) { return utostr(Idx) + ", "; });
}

bool CodeGenSchedModels::hasSchedRW(const CodeGenInstruction& Inst) {
  return !Inst.TheDef->isUnset("SchedRW");
}

void CodeGenSchedModels::collectSchedRW() {
  SchedRWScanner Scanner;
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum())
    if (hasSchedRW(*Inst))
      Scanner.scanOperands(Inst->TheDef, "SchedRW");
  for (const char* ClassName : {"InstRW", "ItinRW"})
    for (const Record* Def : Records.getAllDerivedDefinitions(ClassName))
      Scanner.scanOperands(Def, "OperandReadWrites");
  const RecVec AliasDefs = getSortedDefs(Records, "SchedAlias");
  for (const Record* AliasDef : AliasDefs)
    Scanner.scanAlias(AliasDef);

  // Both lists must be complete before any linking: the steps below look up indices in them and
  // hold references into them.
  addSchedRWs(std::move(Scanner.Writes), /*IsRead=*/false);
  addSchedRWs(std::move(Scanner.Reads), /*IsRead=*/true);
  // Reads need no such pass, as checkSequence has rejected any that are sequences.
  for (CodeGenSchedRW& Write : SchedWrites)
    if (Write.IsSequence)
      linkSequence(Write);
  for (Record* AliasDef : AliasDefs)
    linkAlias(AliasDef);
  DEBUG(dumpSchedRWs());
}

void CodeGenSchedModels::addSchedRWs(RecVec Defs, bool IsRead) {
  std::vector<CodeGenSchedRW>& List = IsRead ? SchedReads : SchedWrites;
  // Slot 0 holds an empty entry, so that the 0 which a lookup gives for an unknown record is never
  // a real index.
  List.resize(1);
  // Sorting makes the numbers independent of the order in which the scan found the records.
  std::ranges::stable_sort(Defs, LessRecord());
  for (Record* Def : Defs) {
    (IsRead ? ReadIndices : WriteIndices)[Def] = List.size();
    List.emplace_back(List.size(), IsRead, Def);
    if (List.back().IsSequence)
      checkSequence(List.back());
  }
}

// Filing the record under its members lets findOrInsertRW reuse it for the same list. Several
// records may share one list of members, so each list leads to a vector of candidates.
void CodeGenSchedModels::linkSequence(CodeGenSchedRW& Write) {
  findRWs(Write.TheDef->getValueAsListOfDefs("Writes"), Write.Sequence, /*IsRead=*/false);
  SequenceIndices[{false, Write.Sequence}].push_back(Write.Index);
}

void CodeGenSchedModels::linkAlias(Record* AliasDef) {
  const Record* MatchDef = AliasDef->getValueAsDef("MatchRW");
  const bool IsRead = isRead(MatchDef, AliasDef);
  const unsigned MatchIdx = getSchedRWIdx(MatchDef, IsRead);
  if (MatchIdx == 0)
    PrintFatalError(AliasDef, "SchedAlias '" + AliasDef->getName() + "' replaces '" +
                                  MatchDef->getName() + "', which nothing uses");

  std::vector<CodeGenSchedRW>& List = IsRead ? SchedReads : SchedWrites;
  CodeGenSchedRW& Match = List[MatchIdx];
  CodeGenSchedRW& Replacement = List[getAliasTarget(AliasDef).Index];
  // The mark comes before the test, so an alias of a record to itself fails as well. Chains fail
  // in either order: after A to B, the alias B to C finds B marked; after B to C, the alias A to B
  // finds that B has aliases.
  Replacement.IsAlias = true;
  if (Match.IsAlias || !Replacement.Aliases.empty())
    PrintFatalError(AliasDef, "Cannot Alias an Alias");
  Match.Aliases.push_back(AliasDef);
}

const CodeGenSchedRW& CodeGenSchedModels::getSchedRW(unsigned Idx, bool IsRead) const {
  const std::vector<CodeGenSchedRW>& List = IsRead ? SchedReads : SchedWrites;
  assert(Idx < List.size() && List[Idx].isValid() && "No such read or write");
  return List[Idx];
}

const CodeGenSchedRW& CodeGenSchedModels::getSchedRW(const Record* Def) const {
  if (const unsigned Idx = WriteIndices.lookup(Def))
    return getSchedWrite(Idx);
  return getSchedRead(ReadIndices.lookup(Def));
}

const CodeGenSchedRW& CodeGenSchedModels::getAliasTarget(const Record* AliasDef) const {
  return getSchedRW(AliasDef->getValueAsDef("AliasRW"));
}

unsigned CodeGenSchedModels::getSchedRWIdx(const Record* Def, bool IsRead) const {
  return (IsRead ? ReadIndices : WriteIndices).lookup(Def);
}

void CodeGenSchedModels::findRWs(const RecVec& RWDefs, IdxVec& RWs, bool IsRead) const {
  for (const Record* Def : RWDefs) {
    RWs.push_back(getSchedRWIdx(Def, IsRead));
    assert(RWs.back() != 0 && "The record was not collected as this kind");
  }
}

void CodeGenSchedModels::findRWs(const RecVec& RWDefs, IdxVec& Writes, IdxVec& Reads) const {
  for (const Record* Def : RWDefs) {
    const CodeGenSchedRW& RW = getSchedRW(Def);
    (RW.IsRead ? Reads : Writes).push_back(RW.Index);
  }
}

void CodeGenSchedModels::findOverrideRWs(const Record* Def, IdxVec& Writes, IdxVec& Reads) const {
  findRWs(Def->getValueAsListOfDefs("OperandReadWrites"), Writes, Reads);
}

bool CodeGenSchedModels::hasReadOfWrite(const Record* WriteDef) const {
  if (!WritesWithReads) {
    // Built at the first call and kept, so the reads must be collected by then. Implied sequences
    // added later have no record and would not change it.
    WritesWithReads.emplace();
    for (const CodeGenSchedRW& Read : SchedReads)
      if (Read.TheDef && Read.TheDef->isSubClassOf("ProcReadAdvance"))
        for (const Record* Write : Read.TheDef->getValueAsListOfDefs("ValidWrites"))
          WritesWithReads->insert(Write);
  }
  return WritesWithReads->count(WriteDef);
}

std::string CodeGenSchedModels::genRWName(ArrayRef<unsigned> Seq, bool IsRead) const {
  return '(' + join(Seq, "_", [&](unsigned Idx) { return getSchedRW(Idx, IsRead).Name; }) + ')';
}

// Gives one index that stands for the whole of Seq, adding an implied sequence if no record fits.
// That may move the list, so references from getSchedRW do not outlive the call.
unsigned CodeGenSchedModels::findOrInsertRW(const IdxVec& Seq, bool IsRead) {
  assert(!Seq.empty() && "Nothing stands for an empty sequence");
  if (Seq.size() == 1)
    return Seq.front();
  std::vector<CodeGenSchedRW>& List = IsRead ? SchedReads : SchedWrites;
  IdxVec& Candidates = SequenceIndices[{IsRead, Seq}];
  // With any other count a record does not mean the same as its list of members.
  for (const unsigned Idx : Candidates)
    if (List[Idx].getRepeat() == 1)
      return Idx;
  Candidates.push_back(List.size());
  return List.emplace_back(List.size(), IsRead, Seq, genRWName(Seq, IsRead)).Index;
}

// Does not look at aliases: an aliased entry that is no sequence goes into RWSeq as it is, and
// PredTransitions deals with its aliases later.
void CodeGenSchedModels::expandRWSequence(unsigned RWIdx, IdxVec& RWSeq, bool IsRead) const {
  ExpansionPath Path;
  expandRW(getSchedRW(RWIdx, IsRead), nullptr, Path, RWSeq);
}

void CodeGenSchedModels::expandRWSeqForProc(unsigned RWIdx, IdxVec& RWSeq, bool IsRead,
                                            const CodeGenProcModel& ProcModel) const {
  ExpansionPath Path;
  expandRW(getSchedRW(RWIdx, IsRead), &ProcModel, Path, RWSeq);
}

void CodeGenSchedModels::expandRW(const CodeGenSchedRW& RW, const CodeGenProcModel* ProcModel,
                                  ExpansionPath& Path, IdxVec& RWSeq) const {
  const ExpansionLevel Level(RW, Path);
  if (const CodeGenSchedRW* Alias = ProcModel ? findAliasForProc(RW, *ProcModel) : nullptr) {
    expandRW(*Alias, ProcModel, Path, RWSeq);
  } else if (!RW.IsSequence) {
    // Variants are leaves as well; choosing among them is left to the caller.
    RWSeq.push_back(RW.Index);
  } else if (const int64_t Repeat = RW.getRepeat(); Repeat > 0) {
    // RWSeq may already hold earlier entries, so the round starts here and not at 0. The members
    // are expanded once, inner repeats included, and repeatTail copies the result.
    const size_t Start = RWSeq.size();
    for (const unsigned Member : RW.Sequence)
      expandRW(getSchedRW(Member, RW.IsRead), ProcModel, Path, RWSeq);
    repeatTail(RW, Repeat, Start, RWSeq);
  }
}

const CodeGenSchedRW* CodeGenSchedModels::findAliasForProc(
    const CodeGenSchedRW& RW, const CodeGenProcModel& ProcModel) const {
  const CodeGenSchedRW* Found = nullptr;
  for (const Record* AliasDef : RW.Aliases) {
    // An alias without a model fits every processor, because value_or makes both sides equal.
    if (getOptionalProcIdx(AliasDef).value_or(ProcModel.Index) != ProcModel.Index)
      continue;
    const CodeGenSchedRW& Replacement = getAliasTarget(AliasDef);
    // The loop runs on after a match to catch a second one. An alias for all processors together
    // with one for this processor counts as two.
    if (Found)
      ProcModel.reportSecondAlias(Replacement.TheDef);
    Found = &Replacement;
  }
  return Found;
}

void CodeGenProcModel::reportSecondAlias(const Record* TargetDef) const {
  PrintFatalError(TargetDef, "Multiple aliases defined for processor " + ModelName +
                                 " Ensure only one SchedAlias exists per RW.");
}

void CodeGenSchedModels::dumpSchedRWs() const {
  for (const std::vector<CodeGenSchedRW>* List : {&SchedWrites, &SchedReads}) {
    for (const CodeGenSchedRW& RW : *List) {
      dbgs() << RW.Index << ": ";
      RW.dump();
      dbgs() << '\n';
    }
  }
  for (const Record* Def : Records.getAllDerivedDefinitions("SchedReadWrite")) {
    const std::string& Name = Def->getName();
    if (!getSchedRWIdx(Def, Def->isSubClassOf("SchedRead")) && Name != "NoWrite" &&
        Name != "ReadDefault")
      dbgs() << "Unused SchedReadWrite " << Name << '\n';
  }
}

} // namespace vorn
