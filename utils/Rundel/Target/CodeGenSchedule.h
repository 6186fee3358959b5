// The scheduling description of a target as numbered lists: processor models, reads and writes,
// and scheduling classes. Entry 0 of every list is reserved and means "none".

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/DenseSet.h"
#include "vorn/ADT/Hashing.h"
#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/ADT/StringSet.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/SetTheory.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {

class CodeGenInstruction;
class CodeGenSchedModels;
class CodeGenTarget;
class PredTransitions;
struct PredTransition;

using RecVec = std::vector<Record*>;
using IdxVec = std::vector<unsigned>;

/// The processor index that stands for every processor in a class or transition.
inline constexpr unsigned AllProcessors = 0;

/// Like `Record::getValueAsDef`, but an incomplete value such as `?` gives null.
Record* getOptionalDef(const Record* Def, StringRef Field);

/// For debug output: each index followed by ", ".
std::string formatIndices(ArrayRef<unsigned> Indices);

/// The use of one operand: a scheduling read or write.
struct CodeGenSchedRW {
  unsigned Index = 0;
  std::string Name;
  /// Null for entry 0 and for the sequences that resolving a variant implies.
  Record* TheDef = nullptr;
  bool IsRead = false;
  /// Some SchedAlias puts this entry in the place of another.
  bool IsAlias = false;
  bool HasVariants = false;
  /// A variant whose choices each stand for several operands.
  bool IsVariadic = false;
  bool IsSequence = false;
  IdxVec Sequence;
  /// The SchedAlias records that replace this entry.
  RecVec Aliases;

  CodeGenSchedRW() = default;
  CodeGenSchedRW(unsigned Idx, bool Read, Record* Def);
  /// An implied sequence.
  CodeGenSchedRW(unsigned Idx, bool Read, ArrayRef<unsigned> Seq, std::string Name);

  bool isValid() const { return TheDef || !Sequence.empty(); }
  /// Empty for an implied sequence.
  ArrayRef<SMLoc> getLoc() const;
  /// How often a sequence runs through its members.
  int64_t getRepeat() const;
  /// Ends the run because expanding this entry has led back to it.
  [[noreturn]] void reportCycle() const;
  void dump() const;
};

/// On the processors `ProcIndices`, when all `Predicates` hold, a class resolves to `ToClass`.
struct CodeGenSchedTransition {
  unsigned ToClass = 0;
  IdxVec ProcIndices;
  RecVec Predicates;
};

/// Instructions that a scheduler treats alike, or one resolution of their variants.
struct CodeGenSchedClass {
  unsigned Index = 0;
  std::string Name;
  /// Null exactly for the classes inferred from variants.
  Record* ItinClassDef = nullptr;
  IdxVec Writes;
  IdxVec Reads;
  /// The processors on which the class can be reached; ascending and never empty.
  IdxVec ProcIndices;
  std::vector<CodeGenSchedTransition> Transitions;
  /// Overrides of `Writes` and `Reads` for single processors. Each names all instructions of the
  /// class.
  RecVec InstRWs;

  bool isInferred() const { return !ItinClassDef; }
  bool isVariant() const { return !Transitions.empty(); }
  void dump(const CodeGenSchedModels* SchedModels) const;
};

/// A resource that stands for any one of its members.
struct ProcResGroup {
  Record* TheDef;
  /// Read on first use: numbering the classes needs them only to compare two groups.
  mutable std::optional<RecVec> Members = std::nullopt;

  const RecVec& getMembers() const;
  bool containsAll(ArrayRef<Record*> Resources) const;
};

/// What the processors that share a machine model, or a set of itineraries, have in common.
struct CodeGenProcModel {
  unsigned Index = 0;
  std::string ModelName;
  /// Null only for model 0 of a description without "NoSchedModel".
  Record* ModelDef = nullptr;
  Record* ItinsDef = nullptr;
  /// The itinerary data of each instruction class, or null. Empty without itineraries.
  RecVec ItinDefList;

  // Each of these is sorted by `LessRecord`.
  RecVec ItinRWDefs;
  RecVec WriteResDefs;
  RecVec ReadAdvanceDefs;
  RecVec ProcResourceDefs;
  /// The groups among `ProcResourceDefs`, in the same order.
  std::vector<ProcResGroup> ProcResGroups;

  CodeGenProcModel(unsigned Idx, std::string Name, Record* ModelDef, Record* ItinsDef);

  bool hasItineraries() const;
  /// Whether the model describes instructions operand by operand.
  bool hasInstrSchedModel() const { return !WriteResDefs.empty() || !ItinRWDefs.empty(); }
  /// The number, from 1, of one of `ProcResourceDefs`; fatal for any other record.
  unsigned getProcResourceIdx(const Record* ResDef) const;
  /// Ends the run because `TargetDef` is a second replacement for one read or write.
  [[noreturn]] void reportSecondAlias(const Record* TargetDef) const;
  void dump() const;

private:
  friend class CodeGenSchedModels;

  /// Returns whether the resource is new to the model.
  bool addResource(Record* ResDef);
  /// Puts the lists in their final order.
  void numberResources();

  DenseSet<const Record*> KnownWriteRes, KnownReadAdvances;
  DenseMap<const Record*, unsigned> ProcResourceIndices;
};

/// All scheduling information of one target. Complete and checked once constructed.
class CodeGenSchedModels {
public:
  CodeGenSchedModels(RecordKeeper& Records, const CodeGenTarget& Target);

  /// The Processor records, stably sorted by their "Name".
  RecVec Processors;
  std::vector<CodeGenProcModel> ProcModels;
  std::vector<CodeGenSchedRW> SchedWrites;
  std::vector<CodeGenSchedRW> SchedReads;
  /// The classes of instructions come first, then the inferred ones.
  std::vector<CodeGenSchedClass> SchedClasses;
  unsigned NumInstrSchedClasses = 0;

  /// The model of one of `Processors`.
  const CodeGenProcModel& getModelForProc(const Record* ProcDef) const;
  /// The model that the "SchedModel" field of `Def` names; fatal when no processor uses it.
  const CodeGenProcModel& getProcModel(const Record* Def) const;
  /// The index of that model, or nothing when the field is unset.
  std::optional<unsigned> getOptionalProcIdx(const Record* Def) const;
  /// Whether any model has itineraries.
  bool hasItineraries() const;
  /// The ItinRW record of `Model` that matches an itinerary class, or null.
  const Record* getItinRW(const Record* ItinClassDef, const CodeGenProcModel& Model) const;

  const CodeGenSchedRW& getSchedRW(unsigned Idx, bool IsRead) const;
  const CodeGenSchedRW& getSchedWrite(unsigned Idx) const { return getSchedRW(Idx, false); }
  const CodeGenSchedRW& getSchedRead(unsigned Idx) const { return getSchedRW(Idx, true); }
  /// The entry of a read or write that the target uses.
  const CodeGenSchedRW& getSchedRW(const Record* Def) const;
  /// The entry that a SchedAlias record substitutes.
  const CodeGenSchedRW& getAliasTarget(const Record* AliasDef) const;
  /// The index of a record among the reads or the writes; 0 when it is not there.
  unsigned getSchedRWIdx(const Record* Def, bool IsRead) const;
  /// Appends the indices of records that the target uses as reads, or as writes.
  void findRWs(const RecVec& RWDefs, IdxVec& RWs, bool IsRead) const;
  /// Appends the index of each record to the list of its kind.
  void findRWs(const RecVec& RWDefs, IdxVec& Writes, IdxVec& Reads) const;
  /// The same for the operands that an InstRW or ItinRW record gives to its instructions.
  void findOverrideRWs(const Record* Def, IdxVec& Writes, IdxVec& Reads) const;
  /// Whether one of `SchedReads` is a read advance that names the write.
  bool hasReadOfWrite(const Record* WriteDef) const;
  /// Appends the leaves of a read or write: its sequences are flattened and repeated.
  void expandRWSequence(unsigned RWIdx, IdxVec& RWSeq, bool IsRead) const;
  /// Like `expandRWSequence`, but also follows the aliases that apply to `ProcModel`.
  void expandRWSeqForProc(unsigned RWIdx, IdxVec& RWSeq, bool IsRead,
                          const CodeGenProcModel& ProcModel) const;

  const CodeGenSchedClass& getSchedClass(unsigned Idx) const { return SchedClasses[Idx]; }
  /// The class of an instruction; 0 when it has no scheduling information.
  unsigned getSchedClassIdx(const CodeGenInstruction& Inst) const;

  /// The units, or the group, that provide a kind of resource on a model.
  Record* findProcResUnits(Record* ResKind, const CodeGenProcModel& PM) const;

private:
  /// An ItinRW record and the model it belongs to.
  struct ItinRWMatch {
    unsigned ProcIdx;
    const Record* Def;
  };
  struct ClassKey {
    const Record* ItinClassDef;
    IdxVec Writes;
    IdxVec Reads;

    bool operator==(const ClassKey&) const = default;
  };
  struct ClassKeyHash {
    size_t operator()(const ClassKey& Key) const {
      return hash_combine(Key.ItinClassDef, RangeHash()(Key.Writes), RangeHash()(Key.Reads));
    }
  };
  /// The entries that an expansion has entered and not yet left.
  using ExpansionPath = SmallPtrSet<const CodeGenSchedRW*, 8>;

  /// Keeps an entry on a path while it lives. Meeting an entry that is on it is a fatal error.
  class ExpansionLevel {
  public:
    ExpansionLevel(const CodeGenSchedRW& RW, ExpansionPath& Path)
        : Guard(RW.getLoc()), RW(RW), Path(Path) {
      if (!Path.insert(&RW).second)
        RW.reportCycle();
    }
    ~ExpansionLevel() { Path.erase(&RW); }

  private:
    const NestingGuard Guard;
    const CodeGenSchedRW& RW;
    ExpansionPath& Path;
  };

  // CodeGenSchedule.cpp
  Record* getReservedDef(StringRef Name) const;
  void collectProcModels();
  void addProcModel(const Record* ProcDef);
  void collectProcItins();
  void collectProcItinRW();
  ArrayRef<ItinRWMatch> getItinRWs(const Record* ItinClassDef) const;
  void checkCompleteness() const;

  // CodeGenScheduleReadWrites.cpp
  static bool hasSchedRW(const CodeGenInstruction& Inst);
  void collectSchedRW();
  void addSchedRWs(RecVec Defs, bool IsRead);
  void linkSequence(CodeGenSchedRW& Write);
  void linkAlias(Record* AliasDef);
  std::string genRWName(ArrayRef<unsigned> Seq, bool IsRead) const;
  unsigned findOrInsertRW(const IdxVec& Seq, bool IsRead);
  const CodeGenSchedRW* findAliasForProc(const CodeGenSchedRW& RW,
                                         const CodeGenProcModel& ProcModel) const;
  void expandRW(const CodeGenSchedRW& RW, const CodeGenProcModel* ProcModel, ExpansionPath& Path,
                IdxVec& RWSeq) const;
  void dumpSchedRWs() const;

  // CodeGenScheduleClasses.cpp
  void collectSchedClasses();
  unsigned addSchedClass(Record* ItinClassDef, const IdxVec& OperWrites, const IdxVec& OperReads,
                         const IdxVec& ProcIndices);
  std::string createSchedClassName(const Record* ItinClassDef, ArrayRef<unsigned> OperWrites,
                                   ArrayRef<unsigned> OperReads) const;
  void createInstRWClass(Record* InstRWDef, DenseMap<unsigned, unsigned>& ClassSizes,
                         StringSet& ClassNames);
  void splitSchedClass(unsigned OldIdx, const RecVec& Instrs, Record* InstRWDef,
                       StringSet& ClassNames);
  StringSet uniqueSchedClassNames();
  void dumpInstrSchedInfo(const CodeGenInstruction& Inst) const;

  // CodeGenScheduleInference.cpp
  void inferSchedClasses();
  void inferFromItinClass(PredTransitions& Engine, const Record* ItinClassDef, unsigned FromIdx);
  void inferFromInstRWs(PredTransitions& Engine, unsigned SCIdx);
  void inferFromOverride(PredTransitions& Engine, const Record* Def, unsigned FromIdx);
  void inferFromRW(PredTransitions& Engine, ArrayRef<unsigned> OperWrites,
                   ArrayRef<unsigned> OperReads, unsigned FromIdx, const IdxVec& ProcIndices);
  void addTransition(const PredTransition& Trans, unsigned FromIdx);
  IdxVec getResolvedOperands(const PredTransition& Trans, bool IsRead);

  // CodeGenScheduleResources.cpp
  void collectProcResources();
  void collectDeclaredResources();
  void collectItinProcResources(const Record* ItinClassDef);
  void collectRWResources(ArrayRef<unsigned> Writes, ArrayRef<unsigned> Reads,
                          ArrayRef<unsigned> ProcIndices);
  void collectRWResources(const CodeGenSchedRW& RW, ArrayRef<unsigned> ProcIndices,
                          ExpansionPath& Path);
  void addWriteRes(Record* WriteResDef, unsigned PIdx);
  void addReadAdvance(Record* ReadAdvanceDef, unsigned PIdx);
  void addProcResource(Record* ResKind, CodeGenProcModel& PM);
  const RecVec& getUnitsOfKind(const Record* ResKind) const;

  RecordKeeper& Records;
  const CodeGenTarget& Target;
  /// Expands an InstRW record to its instructions.
  SetTheory Sets;

  /// From a machine model, or from itineraries that stand for one, to the model's index.
  DenseMap<const Record*, unsigned> ProcModelMap;
  /// The ItinRW records that match an itinerary class, by model and then by name.
  DenseMap<const Record*, std::vector<ItinRWMatch>> ItinRWsByClass;
  DenseMap<const Record*, unsigned> WriteIndices, ReadIndices;
  /// The sequences that list exactly these members, by kind.
  std::map<std::pair<bool, IdxVec>, IdxVec> SequenceIndices;
  /// The first class with this itinerary class, these writes and these reads.
  std::unordered_map<ClassKey, unsigned, ClassKeyHash> ClassIndices;
  DenseMap<const Record*, unsigned> InstrClassMap;

  // Built on first use, so that an action reads no field that it does not need.
  mutable std::optional<DenseSet<const Record*>> WritesWithReads;
  mutable std::optional<DenseMap<const Record*, RecVec>> UnitsByKind;
};

} // namespace vorn
