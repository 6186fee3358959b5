// The register bank: how it is built from the records, and the questions that it answers.

#include "Target/CodeGenRegisters.h"

#include "Target/CodeGenRegistersTuples.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace vorn {
namespace {

/// Puts a class before its sub-classes: small spill slots first, and then large classes first.
bool TopoOrderRC(const CodeGenRegisterClass& A, const CodeGenRegisterClass& B) {
  // The sizes are crossed over, as they sort in descending order.
  return std::forward_as_tuple(A.SpillSize, A.SpillAlignment, B.Members.size(), A.Name) <
         std::forward_as_tuple(B.SpillSize, B.SpillAlignment, A.Members.size(), B.Name);
}

} // namespace

void reportNotARegister(const Record* Def) {
  // Most records fail here already, with the name of a register field that they lack.
  const CodeGenRegister Impostor(Def, 0);
  // Reached only by a record that has all the fields a register needs and yet was never added to
  // the bank.
  PrintFatalError(Def, "'" + Def->getName() + "' is not a register");
}

CodeGenRegBank::CodeGenRegBank(RecordKeeper& Records) {
  // The expanders must be in place before the steps below, which expand tuples and member lists
  // through `Sets`.
  Sets.addFieldExpander("RegisterClass", "MemberList");
  Sets.addFieldExpander("CalleeSavedRegs", "SaveList");
  Sets.addExpander("RegisterTuples", std::make_unique<TupleExpander>(TupleRecords));

  // Each step builds on the ones before it: registers refer to indices, and classes to registers.
  // Inference adds classes, so numbering has to wait for it, and the sub-class relation is stored
  // in bits by class number, so it comes last.
  readSubRegIndices(Records);
  readRegisters(Records);
  linkRegisters();
  readRegClasses(Records);
  computeInferredRegisterClasses();
  numberRegClasses();
  CodeGenRegisterClass::computeSubClasses(*this);
}

void CodeGenRegBank::computeDerivedInfo() {
  // The order matters. An index counts as a leaf, and gets a lane of its own, only if it has no
  // composites, so these must be complete before the lane masks. Balancing weights can add units
  // to registers, so the unit lane masks, one for each unit, have to follow it.
  computeComposites();
  computeSubRegLaneMasks();
  computeRegUnitWeights();
  computeRegUnitSets();
  computeRegUnitLaneMasks();
  for (CodeGenRegisterClass& RC : RegClasses)
    RC.HasDisjunctSubRegs = std::ranges::any_of(RC.Members, &CodeGenRegister::HasDisjunctSubRegs);
  orderUnitSets();
}

void CodeGenRegBank::readSubRegIndices(RecordKeeper& Records) {
  const auto Defs = getSortedDefs(Records, "SubRegIndex");
  // Creates all indices in sorted order before any components are read. In a single loop, a
  // component would be created at its first mention, and the numbers would follow the references
  // instead of the sort order.
  for (const Record* Def : Defs)
    getSubRegIdx(Def);
  for (const Record* Def : Defs)
    getSubRegIdx(Def)->updateComponents(*this);
}

void CodeGenRegBank::readRegisters(RecordKeeper& Records) {
  std::unordered_set<std::string_view> Names;
  // Registers with records of their own get the lowest numbers, and tuple registers follow, one
  // `RegisterTuples` record after another. With three plain registers and a tuple record that
  // makes two, the numbers are 1 to 3 and then 4 and 5.
  for (const Record* Def : getSortedDefs<LessRecordRegister>(Records, "Register")) {
    Names.insert(Def->getName());
    addRegister(Def);
  }

  for (const Record* Tuples : Records.getAllDerivedDefinitions("RegisterTuples")) {
    for (const Record* Def : sortRecords<LessRecordRegister>(*Sets.expand(Tuples))) {
      // A definition that is also another kind of set expands to registers that exist already.
      if (findReg(Def))
        continue;
      // Catches a clash with a plain register as well as with one from an earlier tuple record.
      if (!Names.insert(Def->getName()).second)
        PrintFatalError(Tuples, "Register tuple redefines register '" + Def->getName() + "'");
      addRegister(Def);
    }
  }
}

void CodeGenRegBank::addRegister(const Record* Def) {
  // Numbers start at 1, so register N is at position N - 1. The deque never moves its elements
  // when it grows at the end, so the pointers kept in the map stay valid.
  Def2Reg[Def] = &Registers.emplace_back(Def, Registers.size() + 1);
}

void CodeGenRegBank::linkRegisters() {
  // Each pass is a loop of its own because it reads what the previous pass left in other
  // registers, not just in the current one.
  for (CodeGenRegister& Reg : Registers)
    Reg.buildObjectGraph(*this);
  for (const CodeGenRegister& Reg : Registers)
    RegistersByName.emplace_second(Reg.TheDef->getValueAsString("AsmName"), &Reg);
  for (CodeGenRegister& Reg : Registers)
    Reg.computeSubRegs(*this);
  for (CodeGenRegister& Reg : Registers)
    if (Reg.CoveredBySubRegs)
      Reg.computeSecondarySubRegs(*this);
  for (CodeGenRegister& Reg : Registers)
    Reg.computeSuperRegs(*this);
  // Weight balancing appends its units later, so the count taken here marks where the native units
  // end.
  NumNativeRegUnits = RegUnits.size();
}

void CodeGenRegBank::readRegClasses(RecordKeeper& Records) {
  const auto& Defs = Records.getAllDerivedDefinitions("RegisterClass");
  if (Defs.empty())
    PrintFatalError("No 'RegisterClass' subclasses defined!");
  checkCounts(Defs.size());
  // The classes are in a list, so these pointers survive both the classes that inference adds and
  // the later sort.
  for (Record* Def : Defs)
    Def2RC[Def] = &RegClasses.emplace_back(*this, Def);
  // The tables are named after the classes.
  for (const CodeGenRegisterClass& RC : RegClasses)
    checkCppIdentifier(RC.Name, RC.getDef(), "register class");
}

/// Before the classes are built: their members alone can outgrow memory, and inference is quadratic
/// over classes that overlap. Inference refuses to go past the limit itself.
void CodeGenRegBank::checkCounts(size_t NumRecordClasses) const {
  const std::pair<size_t, const char*> Counts[] = {
      {Registers.size(), "Too many registers"},
      {NumRecordClasses, "Too many register classes."},
      {NumNativeRegUnits, "Too many register units"},
      {SubRegIndices.size(), "Too many sub-register indices"},
  };
  // The limit itself is allowed: 65535 registers pass, the last of them with the number 0xFFFF,
  // and 65536 do not.
  for (const auto& [Count, Message] : Counts)
    if (Count > MaxCount)
      PrintFatalError(Message);
}

void CodeGenRegBank::numberRegClasses() {
  // Sorting a list relinks its nodes without moving the classes, so pointers to them stay valid.
  // Of two classes with equal spill size and alignment, one with 16 members gets a lower number
  // than one with 8.
  RegClasses.sort(TopoOrderRC);
  int Number = 0;
  for (CodeGenRegisterClass& RC : RegClasses)
    RC.EnumValue = Number++;
}

// Callers get a number and not a pointer, because the vector may move its units when it grows.
unsigned CodeGenRegBank::newRegUnit(const CodeGenRegister* R0, const CodeGenRegister* R1) {
  RegUnits.push_back({.Roots = {R0, R1}});
  return RegUnits.size() - 1;
}

unsigned CodeGenRegBank::getTopoSig(const TopoSigId& Id) {
  // The size is taken before the insertion, so a new signature gets the next free number, while a
  // known one keeps its own: the signatures X, Y, X give 0, 1, 0.
  return TopoSigs.try_emplace(Id, TopoSigs.size()).first->second;
}

StringRef CodeGenRegBank::getRegisterNamespace() const {
  if (Registers.empty())
    return "";
  return Registers.front().TheDef->getValueAsString("Namespace");
}

const CodeGenRegister* CodeGenRegBank::getReg(const Record* Def) const {
  if (const CodeGenRegister* Reg = findReg(Def))
    return Reg;
  reportNotARegister(Def);
}

CodeGenRegister* CodeGenRegBank::getReg(const Record* Def) {
  // The const overload does the lookup and the error handling; its result only supplies the
  // position of the mutable register.
  return &Registers[std::as_const(*this).getReg(Def)->EnumValue - 1];
}

const CodeGenRegister* CodeGenRegBank::getRegisterByName(StringRef Name) const {
  return RegistersByName.lookup(Name);
}

// Only classes with a record are in the map, so a synthesized class cannot be found this way.
const CodeGenRegisterClass* CodeGenRegBank::getRegClass(const Record* Def) const {
  if (const CodeGenRegisterClass* RC = Def2RC.lookup(Def))
    return RC;
  PrintFatalError(Def, "Not a known RegisterClass!");
}

const CodeGenRegisterClass* CodeGenRegBank::getRegClassForRegister(const Record* R) const {
  // A null answer is stored as well, so a register without a largest class is not searched for
  // again. Call this only when the sub-class relations are complete, since an early answer would
  // stay.
  const auto [Entry, IsNew] = LargestClasses.insert({R, nullptr});
  if (IsNew)
    Entry->second = findLargestClass(getReg(R));
  return Entry->second;
}

const CodeGenRegisterClass* CodeGenRegBank::findLargestClass(const CodeGenRegister* Reg) const {
  const CodeGenRegisterClass* Found = nullptr;
  for (const CodeGenRegisterClass& RC : RegClasses) {
    if (!RC.contains(Reg))
      continue;
    if (Found && RC.VTs != Found->VTs)
      return nullptr;
    // A class is compared only with the largest one so far. If A holds both B and C, A remains the
    // answer even when neither B nor C contains the other. Two classes of which neither contains
    // the other end the search with null.
    if (!Found || RC.hasSubClass(Found))
      Found = &RC;
    else if (!Found->hasSubClass(&RC))
      return nullptr;
  }
  return Found;
}

BitVector CodeGenRegBank::computeCoveredRegisters(ArrayRef<Record*> Regs) const {
  SetVector<const CodeGenRegister*> Set;
  // A register that is in the set already came with all its sub-registers, so it is skipped.
  for (const Record* Def : Regs)
    if (const CodeGenRegister* Reg = getReg(Def); Set.insert(Reg))
      Reg->addSubRegsPreOrder(Set);

  // The set grows during the walk, so that covered registers go on to cover larger ones.
  const auto IsInSet = [&](const auto& Entry) { return Set.count(Entry.second) != 0; };
  // The size is read anew on each round, so registers added here are visited too. Given S0 to S3,
  // where D0 is S0 and S1, D1 is S2 and S3, and Q0 is D0 and D1, the walk first adds D0 and D1 and
  // then reaches Q0 through them. An added register needs no descent, as its sub-registers are all
  // present.
  for (size_t I = 0; I != Set.size(); ++I)
    for (const CodeGenRegister* Super : Set[I]->getSuperRegs())
      if (Super->CoveredBySubRegs && !Set.count(Super) &&
          std::ranges::all_of(Super->getSubRegs(), IsInSet))
        Set.insert(Super);

  // One bit more than there are registers, because numbers start at 1; bit 0 stays clear.
  BitVector Covered(Registers.size() + 1);
  for (const CodeGenRegister* Reg : Set)
    Covered.set(Reg->EnumValue);
  return Covered;
}

} // namespace vorn
