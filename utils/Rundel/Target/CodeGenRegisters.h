// The model of a target's registers: sub-register indices, registers, register units, register
// classes and pressure sets, all owned and numbered by the register bank.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/BitVector.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/SparseBitVector.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/StringSet.h"
#include "vorn/CodeGen/MachineValueType.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/SetTheory.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CodeGenRegBank;

/// Orders pointers to indices or registers by their numbers, never by their addresses.
struct LessEnumValue {
  template <typename T>
  bool operator()(const T* A, const T* B) const {
    return A->EnumValue < B->EnumValue;
  }
};

/// One step of a lane-mask transform: the lanes in `Mask` move left by `RotateLeft`, in 32 bits.
struct MaskRolPair {
  unsigned Mask;
  uint8_t RotateLeft;

  bool operator==(const MaskRolPair&) const = default;
};

/// Names a part of a register. It comes from a `SubRegIndex` record, or the bank synthesizes it for
/// a composition or concatenation that some register needs and no record names.
class CodeGenSubRegIndex {
public:
  using CompMap = std::map<CodeGenSubRegIndex*, CodeGenSubRegIndex*, LessEnumValue>;

  /// The value of `Size` and `Offset` when they are not known.
  static constexpr uint16_t NotGiven = 0xFFFF;
  static constexpr unsigned AllLanes = ~0u;

  CodeGenSubRegIndex(const Record* R, unsigned Enum);
  /// A synthesized index, which takes its namespace and its location from `Origin`.
  CodeGenSubRegIndex(std::string Name, const CodeGenSubRegIndex& Origin, unsigned Enum);

  std::string getQualifiedName() const;
  ArrayRef<SMLoc> getLoc() const { return Loc; }

  /// An entry A -> B says that part A of this part is part B of the whole register.
  const CompMap& getComposites() const { return Composed; }
  /// A leaf index has no parts of its own, and owns one lane.
  bool isLeaf() const { return Composed.empty(); }

  /// Records that this index followed by `A` is `B`, and derives B's offset if it has none.
  /// Returns null, or the other index that `A` already leads to, which stays.
  CodeGenSubRegIndex* addComposite(CodeGenSubRegIndex* A, CodeGenSubRegIndex* B);
  /// Reads the compositions and concatenations that the record declares.
  void updateComponents(CodeGenRegBank& Bank);
  /// Gathers the lanes of all composites. The leaf indices must have their lanes already.
  unsigned computeLaneMask();

  const Record* const TheDef = nullptr; ///< Null for a synthesized index.
  const std::string Name;
  const std::string Namespace;
  uint16_t Size = NotGiven;   ///< In bits.
  uint16_t Offset = NotGiven; ///< In bits, from the least significant bit of the register.
  const unsigned EnumValue;   ///< From 1.
  unsigned LaneMask = 0;
  /// Maps lanes of the part at this index to lanes of the whole register.
  SmallVector<MaskRolPair, 1> CompositionLaneMaskTransform;
  /// Whether every register with a part at this index is `CoveredBySubRegs`.
  bool AllSuperRegsCovered = true;

private:
  ArrayRef<SMLoc> Loc;
  CompMap Composed;
  bool ComputingLaneMask = false;
};

/// One physical register.
class CodeGenRegister {
public:
  using SubRegMap = std::map<CodeGenSubRegIndex*, CodeGenRegister*, LessEnumValue>;
  using SuperRegList = std::vector<const CodeGenRegister*>;
  using RegUnitList = SparseBitVector<>;

  CodeGenRegister(const Record* R, unsigned Enum);

  const std::string& getName() const { return TheDef->getName(); }

  /// Every sub-register, direct or not, under its index.
  const SubRegMap& getSubRegs() const {
    assert(SubRegsComplete && "Sub-registers are not computed yet");
    return SubRegs;
  }
  /// Every register that has this one as a sub-register; each comes before its own super-registers.
  const SuperRegList& getSuperRegs() const {
    assert(SubRegsComplete && "Sub-registers are not computed yet");
    return SuperRegs;
  }
  /// The index under which this register holds `Sub`, or null.
  CodeGenSubRegIndex* findSubRegIndex(const CodeGenRegister* Sub) const {
    return SubReg2Idx.lookup(Sub);
  }
  /// Like `findSubRegIndex`, but a missing index is a fatal error.
  CodeGenSubRegIndex* getSubRegIndex(const CodeGenRegister* Sub) const;
  /// Appends the explicit sub-registers depth first, then the remaining ones in index order.
  void addSubRegsPreOrder(SetVector<const CodeGenRegister*>& OSet) const;

  /// Registers of one signature have the same indices over sub-registers of the same signatures.
  unsigned getTopoSig() const {
    assert(SuperRegsComplete && "Super-registers are not computed yet");
    return TopoSig;
  }

  /// The sum of the weights of this register's units.
  unsigned getWeight(const CodeGenRegBank& Bank) const;

  // The passes of the bank's constructor; each runs over all registers before the next begins.
  void buildObjectGraph(CodeGenRegBank& Bank);
  const SubRegMap& computeSubRegs(CodeGenRegBank& Bank);
  void computeSecondarySubRegs(CodeGenRegBank& Bank);
  void computeSuperRegs(CodeGenRegBank& Bank);

  const Record* const TheDef;
  const unsigned EnumValue; ///< From 1; 0 stands for no register.
  const unsigned CostPerUse;
  /// Whether the register is exactly the union of its sub-registers.
  const bool CoveredBySubRegs;
  /// Whether it, or one of its sub-registers, has two or more explicit sub-registers.
  bool HasDisjunctSubRegs = false;

  /// The units of the register's storage: two registers overlap exactly when they share one.
  RegUnitList NativeRegUnits;
  /// The native units and those that weight balancing adds.
  RegUnitList RegUnits;
  /// One mask for each of `RegUnits`, in ascending unit order.
  SmallVector<unsigned, 16> RegUnitLaneMasks;

private:
  void addExplicitSubRegs();
  void inheritSubRegs(CodeGenRegBank& Bank);
  void indexSubRegs();
  void offerConcatIndices(CodeGenRegBank& Bank) const;
  void computeRegUnits(CodeGenRegBank& Bank);
  SmallVector<CodeGenSubRegIndex*, 8> findPartIndices(const CodeGenRegister& Whole,
                                                      CodeGenSubRegIndex* FirstIdx) const;

  bool SubRegsComplete = false;
  bool SuperRegsComplete = false;
  unsigned TopoSig = ~0u;

  SmallVector<CodeGenSubRegIndex*, 8> ExplicitSubRegIndices;
  SmallVector<CodeGenRegister*, 8> ExplicitSubRegs; ///< Parallel to `ExplicitSubRegIndices`.
  SmallVector<CodeGenRegister*, 8> ExplicitAliases; ///< Named by this register, or naming it.
  /// The covered registers whose first explicit sub-register is this one.
  std::vector<CodeGenRegister*> LeadingSuperRegs;

  SubRegMap SubRegs;
  SuperRegList SuperRegs;
  DenseMap<const CodeGenRegister*, CodeGenSubRegIndex*> SubReg2Idx;
};

/// Walks the units of each register of a list in turn. A shared unit comes once for each owner.
class RegUnitIterator {
public:
  explicit RegUnitIterator(ArrayRef<const CodeGenRegister*> Regs) : Rest(Regs) { enterRegister(); }

  bool isValid() const { return !Rest.empty(); }
  const CodeGenRegister* getReg() const { return Rest.front(); }
  unsigned operator*() const { return *Unit; }
  RegUnitIterator& operator++();

private:
  void enterRegister();

  ArrayRef<const CodeGenRegister*> Rest; ///< From the current register on.
  CodeGenRegister::RegUnitList::iterator Unit;
};

/// Ends the run with an error at `Def`, which stands where a register is needed.
[[noreturn]] void reportNotARegister(const Record* Def);

/// A set of registers with common value types, spill slot and allocation properties. It comes from
/// a `RegisterClass` record, or the bank infers it from other classes.
class CodeGenRegisterClass {
public:
  using AllocationOrder = std::vector<const Record*>;

  CodeGenRegisterClass(CodeGenRegBank& Bank, Record* R);
  /// A synthesized class of some of the members of `Parent`, given by register number.
  CodeGenRegisterClass(const CodeGenRegBank& Bank, std::string Name,
                       const CodeGenRegisterClass& Parent, const BitVector& MemberBits);

  /// Null for a synthesized class.
  const Record* getDef() const { return TheDef; }
  /// The record of this class, or else of the class from which it was first cut.
  const Record* getOriginDef() const { return TheDef ? TheDef : Parent->getOriginDef(); }
  std::string getQualifiedName() const;
  /// The members by register number.
  const BitVector& getMemberBits() const { return MemberBits; }

  bool contains(const CodeGenRegister* Reg) const { return MemberBits.test(Reg->EnumValue); }
  /// Whether `RC` is this class or one of its sub-classes.
  bool hasSubClass(const CodeGenRegisterClass* RC) const { return SubClasses.test(RC->EnumValue); }

  /// The class of those members that have a sub-register at `SubIdx`; null when none has.
  const CodeGenRegisterClass* getSubClassWithSubReg(const CodeGenSubRegIndex* SubIdx) const {
    return SubClassWithSubReg.lookup(SubIdx);
  }
  /// Sets the bit of every class whose members all have a member of this class at `SubIdx`.
  void getSuperRegClasses(const CodeGenSubRegIndex* SubIdx, BitVector& Out) const;

  /// The units of all members, by unit number.
  BitVector buildRegUnitSet(const CodeGenRegBank& Bank) const;

  /// Relates the sorted and numbered classes of `Bank`, and completes the synthesized ones.
  static void computeSubClasses(CodeGenRegBank& Bank);

  std::string Name;
  std::string Namespace;
  int EnumValue = -1; ///< From 0, once the bank has sorted its classes.

  std::vector<const CodeGenRegister*> Members; ///< In ascending register number.
  /// The order of "MemberList", then one order for each element of "AltOrders".
  std::vector<AllocationOrder> Orders;
  std::string AltOrderSelect;

  BitVector SubClasses;                                  ///< By class number; includes this class.
  std::vector<const CodeGenRegisterClass*> SuperClasses; ///< Ascending; without this class.

  // What class inference finds; `getSubClassWithSubReg` and `getSuperRegClasses` explain them.
  DenseMap<const CodeGenSubRegIndex*, const CodeGenRegisterClass*> SubClassWithSubReg;
  DenseMap<const CodeGenSubRegIndex*, std::vector<const CodeGenRegisterClass*>> SuperRegClasses;

  SmallVector<MVT::SimpleValueType, 4> VTs; ///< Never empty.
  unsigned SpillSize = 0;                   ///< In bits.
  unsigned SpillAlignment = 0;              ///< In bits.
  /// Whether the record's "Size" and "Alignment" fit the 32 bits above; a cut one would pass as
  /// small.
  bool SpillSizeIsExact = true;
  bool SpillAlignmentIsExact = true;
  int CopyCost = 0;
  bool CopyCostIsExact = true; ///< Whether the record's "CopyCost" fits the 32 bits above.
  bool Allocatable = true;
  uint8_t AllocationPriority = 0;
  unsigned LaneMask = 0;
  bool HasDisjunctSubRegs = false;

private:
  void readValueTypes();
  void readOrders(CodeGenRegBank& Bank);
  void readProperties();
  void collectMembers(const CodeGenRegBank& Bank);
  bool admitsSubClass(const CodeGenRegisterClass& RC) const;
  void inheritProperties(const CodeGenRegBank& Bank);

  const Record* TheDef = nullptr;
  const CodeGenRegisterClass* Parent = nullptr; ///< The class a synthesized class was cut from.
  BitVector MemberBits;
};

/// The smallest piece of register storage, in which overlap is decided and pressure is counted.
struct RegUnit {
  unsigned Weight = 0;
  /// The leaf register, or the two ends of an ad-hoc alias. A balancing unit has no root.
  const CodeGenRegister* Roots[2] = {nullptr, nullptr};
  /// The entry of the bank's `getRegClassUnitSets` that lists the sets holding this unit.
  unsigned RegClassUnitSetsIdx = 0;

  ArrayRef<const CodeGenRegister*> getRoots() const {
    return {Roots, static_cast<size_t>(std::ranges::find(Roots, nullptr) - Roots)};
  }
};

/// A set of register units for which the register allocator tracks pressure.
struct RegUnitSet {
  std::string Name;
  BitVector Units;     ///< By unit number; never empty.
  unsigned Weight = 0; ///< The sum of the weights of its units.
  unsigned Order = 0;  ///< Its pressure-set number in the generated tables.
};

/// Owns and numbers everything that describes the registers of one target. Its objects never move.
///
/// The constructor builds the indices, registers, units and classes. Lane masks, weights and
/// pressure sets exist only after `computeDerivedInfo`.
class CodeGenRegBank {
public:
  using IndexList = SmallVector<CodeGenSubRegIndex*, 8>;
  using TopoSigId = SmallVector<unsigned, 16>;

  /// Generated tables hold the numbers of registers, units, indices and classes in 16 bits.
  static constexpr size_t MaxCount = 0xFFFF;

  explicit CodeGenRegBank(RecordKeeper& Records);
  CodeGenRegBank(const CodeGenRegBank&) = delete;
  CodeGenRegBank& operator=(const CodeGenRegBank&) = delete;

  /// Expands `RegisterClass`, `RegisterTuples` and `CalleeSavedRegs` records into registers.
  SetTheory& getSets() { return Sets; }

  // All in the order of their numbers.
  const std::deque<CodeGenSubRegIndex>& getSubRegIndices() const { return SubRegIndices; }
  const std::deque<CodeGenRegister>& getRegisters() const { return Registers; }
  /// The records of the registers that tuples make, which the record database does not hold.
  const std::vector<std::unique_ptr<Record>>& getTupleRecords() const { return TupleRecords; }
  const std::list<CodeGenRegisterClass>& getRegClasses() const { return RegClasses; }
  const std::vector<RegUnit>& getRegUnits() const { return RegUnits; }
  /// The native units come first; the rest only balance weights.
  ArrayRef<RegUnit> getNativeRegUnits() const { return {RegUnits.data(), NumNativeRegUnits}; }
  unsigned getNumNativeRegUnits() const { return NumNativeRegUnits; }
  unsigned getNumTopoSigs() const { return TopoSigs.size(); }

  /// The "Namespace" of the first register, which stands for all; empty without registers.
  StringRef getRegisterNamespace() const;

  /// The register of `Def`; any record that is no register is a fatal error.
  const CodeGenRegister* getReg(const Record* Def) const;
  CodeGenRegister* getReg(const Record* Def);
  /// The register of `Def`, or null.
  const CodeGenRegister* findReg(const Record* Def) const { return Def2Reg.lookup(Def); }
  /// The first register whose "AsmName" is `Name`, or null.
  const CodeGenRegister* getRegisterByName(StringRef Name) const;
  /// The class of `Def`; any record that is no register class is a fatal error.
  const CodeGenRegisterClass* getRegClass(const Record* Def) const;
  /// The largest class that holds the register, if the classes that hold it are nested and have
  /// the same value types; otherwise null.
  const CodeGenRegisterClass* getRegClassForRegister(const Record* R) const;
  /// The given registers, their sub-registers and all registers that these cover, by number.
  BitVector computeCoveredRegisters(ArrayRef<Record*> Regs) const;

  /// Completes the compositions and computes lane masks, weights and pressure sets. Call it once.
  void computeDerivedInfo();

  /// The lanes that belong to no index of a register which its sub-registers leave uncovered.
  unsigned getCoveringLanes() const { return CoveringLanes; }
  /// The sum of the weights of `Units`, given by unit number.
  unsigned getWeightOfUnits(const BitVector& Units) const;
  const std::vector<RegUnitSet>& getRegUnitSets() const { return RegUnitSets; }
  /// The positions in `getRegUnitSets` of pressure set 0, 1, and so on.
  const std::vector<unsigned>& getRegUnitSetOrder() const { return RegUnitSetOrder; }
  /// Lists of unit sets: first one for each class, then those that only units need.
  const std::vector<std::vector<unsigned>>& getRegClassUnitSets() const { return RegClassUnitSets; }

  // What indices and registers ask of the bank while it is being built.

  /// The index of a `SubRegIndex` record, created on the first request.
  CodeGenSubRegIndex* getSubRegIdx(const Record* Def);
  /// The index of `A` followed by `B`, synthesized if there is none.
  CodeGenSubRegIndex* getCompositeSubRegIndex(CodeGenSubRegIndex* A, CodeGenSubRegIndex* B);
  /// The index of two or more `Parts` side by side, synthesized if there is none.
  CodeGenSubRegIndex* getConcatSubRegIndex(const IndexList& Parts);
  /// Offers `Idx` as the name of the concatenation of `Parts`; the first offer wins.
  void addConcatSubRegIndex(const IndexList& Parts, CodeGenSubRegIndex* Idx);
  /// Appends a unit with the given roots and returns its number.
  unsigned newRegUnit(const CodeGenRegister* R0, const CodeGenRegister* R1 = nullptr);
  /// Numbers signatures in order of first appearance.
  unsigned getTopoSig(const TopoSigId& Id);

private:
  friend class CodeGenRegisterClass;

  void readSubRegIndices(RecordKeeper& Records);
  void readRegisters(RecordKeeper& Records);
  void linkRegisters();
  void readRegClasses(RecordKeeper& Records);
  void checkCounts(size_t NumRecordClasses) const;
  void computeInferredRegisterClasses();
  void numberRegClasses();
  void addRegister(const Record* Def);
  CodeGenSubRegIndex* createSubRegIndex(std::string Name, const CodeGenSubRegIndex& Origin);
  /// `Name`, or `Name` with a number after it if the enumeration of indices would have it twice.
  std::string chooseSubRegIndexName(std::string Name);
  const CodeGenRegisterClass* findLargestClass(const CodeGenRegister* Reg) const;

  void computeComposites();
  void computeSubRegLaneMasks();
  void computeRegUnitLaneMasks();
  void computeRegUnitWeights();
  void computeRegUnitSets();
  void addClassUnitSets();
  void addUnionUnitSets();
  void pruneUnitSets();
  void assignUnitSetsToClasses();
  void assignUnitSetsToUnits();
  void orderUnitSets();

  /// The records of the tuple registers, which are in no record database.
  std::vector<std::unique_ptr<Record>> TupleRecords;
  SetTheory Sets;

  std::deque<CodeGenSubRegIndex> SubRegIndices;
  DenseMap<const Record*, CodeGenSubRegIndex*> Def2SubRegIdx;
  std::map<IndexList, CodeGenSubRegIndex*> ConcatIdx;
  /// What the enumeration of indices holds so far; filled when the first index is synthesized.
  StringSet IndexEnumNames;

  std::deque<CodeGenRegister> Registers;
  StringMap<const CodeGenRegister*> RegistersByName;
  DenseMap<const Record*, CodeGenRegister*> Def2Reg;
  std::map<TopoSigId, unsigned> TopoSigs;

  std::vector<RegUnit> RegUnits;
  unsigned NumNativeRegUnits = 0;

  std::list<CodeGenRegisterClass> RegClasses;
  DenseMap<const Record*, const CodeGenRegisterClass*> Def2RC;
  /// The answers that `getRegClassForRegister` has given so far.
  mutable DenseMap<const Record*, const CodeGenRegisterClass*> LargestClasses;

  std::vector<RegUnitSet> RegUnitSets;
  std::vector<std::vector<unsigned>> RegClassUnitSets;
  std::vector<unsigned> RegUnitSetOrder;
  unsigned CoveringLanes = 0;
};

} // namespace vorn
