// The functions of GET_REGINFO_TARGET_DESC that describe register pressure.

#include "Tables/RegisterInfoEmitter.h"

#include "EmitterSupport.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <cstdint>

namespace vorn {
namespace {

/// For each entry of the bank's `getRegClassUnitSets`, its sets by pressure-set number, ascending.
struct PressureSetLists {
  // The bank lists sets by their position in `getRegUnitSets`; each position is replaced by the
  // set's `Order`, the number that `emitSetLimits` prints beside the limit. One list is added per
  // entry, so an entry number serves directly as an index into `Lists`.
  explicit PressureSetLists(const CodeGenRegBank& Bank) {
    for (const std::vector<unsigned>& UnitSets : Bank.getRegClassUnitSets()) {
      std::vector<int>& List = Lists.emplace_back();
      for (const unsigned Set : UnitSets)
        List.push_back(Bank.getRegUnitSets()[Set].Order);
      // Sorting makes entries with the same sets produce equal lists whatever order the bank gave
      // them in: orders 4 and 1 become {1, 4}, as do 1 and 4.
      std::ranges::sort(List);
      Table.add(List);
    }
    // Offsets are read only after this call, so each list must have been added before it.
    Table.layout();
  }

  // The table is looked up by the content of a list, not by its number. `Entry` must be below
  // `Lists.size()`.
  unsigned getOffset(unsigned Entry) const { return Table.get(Lists[Entry]); }
  // The last position in the table bounds every offset, so one type serves both start tables, that
  // of the classes and that of the units.
  StringRef getOffsetType() const { return getMinimalTypeForRange(Table.size() - 1); }

  // Kept after being added to `Table`, because `getOffset` needs the same content again to find
  // where a list begins.
  std::vector<std::vector<int>> Lists;
  SequenceToOffsetTable<std::vector<int>> Table;
};

// Like the other heads below, this text stops inside the braces of a table. The method that writes
// it must add the rows, close the table and finish the function.
constexpr StringRef ClassWeightHead =
    R"(/// Get the weight in units of pressure for this register class.
const RegClassWeight &@Class@::
getRegClassWeight(const TargetRegisterClass *RC) const {
  static const RegClassWeight RCWeightTable[] = {
)";

constexpr StringRef UnitWeightHead =
    R"(/// Get the weight in units of pressure for this register unit.
unsigned @Class@::
getRegUnitWeight(unsigned RegUnit) const {
  assert(RegUnit < @NumUnits@ && "invalid register unit");
)";

// Holds one complete function and the opening of a second; only the name table is left open.
constexpr StringRef SetNameHead = R"(// Get the number of dimensions of register pressure.
unsigned @Class@::getNumRegPressureSets() const {
  return @NumSets@;
}

// Get the name of this register unit pressure set.
const char *@Class@::
getRegPressureSetName(unsigned Idx) const {
  static const char *const PressureNameTable[] = {
)";

// `@Type@` is an element type wide enough for the largest limit, worked out before the head is
// written.
constexpr StringRef SetLimitHead = R"(// Get the register unit pressure limit for this dimension.
// This limit must be adjusted dynamically for reserved registers.
unsigned @Class@::
getRegPressureSetLimit(const MachineFunction &MF, unsigned Idx) const {
  static const @Type@ PressureLimitTable[] = {
)";

// Ends with the indentation of a row, since the offsets follow on a single line.
constexpr StringRef ClassSetsHead =
    R"(/// Get the dimensions of register pressure impacted by this register class.
/// Returns a -1 terminated array of pressure set IDs
const int* @Class@::
getRegClassPressureSets(const TargetRegisterClass *RC) const {
  static const @Type@ RCSetStartTable[] = {
    )";

constexpr StringRef UnitSetsHead =
    R"(/// Get the dimensions of register pressure impacted by this register unit.
/// Returns a -1 terminated array of pressure set IDs
const int* @Class@::
getRegUnitPressureSets(unsigned RegUnit) const {
  assert(RegUnit < @NumUnits@ && "invalid register unit");
  static const @Type@ RUSetStartTable[] = {
    )";

/// Writes the functions, each around a table of its own.
class PressureWriter {
public:
  PressureWriter(const CodeGenRegBank& Bank, StringRef ClassName, raw_ostream& OS)
      : OS(OS), Bank(Bank), ClassName(ClassName), SetLists(Bank) {}

  // `emitClassSets` has to come before `emitUnitSets`: it defines `RCSetsTable`, which the
  // functions written by both of them return pointers into.
  void run() {
    emitClassWeights();
    emitUnitWeights();
    emitSetNames();
    emitSetLimits();
    emitClassSets();
    emitUnitSets();
  }

private:
  void emitClassWeights();
  void emitUnitWeights();
  void emitSetNames();
  void emitSetLimits();
  void emitClassSets();
  void emitUnitSets();

  raw_ostream& OS;
  const CodeGenRegBank& Bank;
  const StringRef ClassName;
  // Filled by the constructor and constant afterwards, so the offsets written for classes and for
  // units refer to the same layout.
  const PressureSetLists SetLists;
};

void PressureWriter::emitClassWeights() {
  OS << fillIn(ClassWeightHead, {{"Class", ClassName}});
  // Each row pairs the weight of the class's first member with the weight of all its units, so a
  // first member of weight 1 and units weighing 16 in total give {1, 16}. A class without members
  // has no first one to ask and gets 0. Rows keep the bank's class order because the generated
  // function subscripts them with the class number.
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    OS << "    {" << (RC.Members.empty() ? 0 : RC.Members.front()->getWeight(Bank)) << ", "
       << Bank.getWeightOfUnits(RC.buildRegUnitSet(Bank)) << "},  \t// " << RC.Name << '\n';
  OS << R"(  };
  return RCWeightTable[RC->getID()];
}

)";
}

void PressureWriter::emitUnitWeights() {
  OS << fillIn(UnitWeightHead, {{"Class", ClassName}, {"NumUnits", Bank.getNumNativeRegUnits()}});
  const ArrayRef<RegUnit> Units = Bank.getNativeRegUnits();
  // If no unit weighs more than 1, the generated function returns a constant and needs no table.
  // One unit of weight 2 is enough to bring in the table, with a row for every unit.
  if (std::ranges::max(Units, {}, &RegUnit::Weight).Weight <= 1) {
    OS << "  // All register units have unit weight.\n"
       << "  return 1;\n";
  } else {
    OS << "  static const uint8_t RUWeightTable[] = {\n    ";
    // Written in unit order, since `RegUnit` is the subscript.
    for (const RegUnit& Unit : Units)
      OS << Unit.Weight << ", ";
    OS << "};\n"
       << "  return RUWeightTable[RegUnit];\n";
  }
  OS << "}\n\n\n";
}

void PressureWriter::emitSetNames() {
  OS << fillIn(SetNameHead, {{"Class", ClassName}, {"NumSets", Bank.getRegUnitSets().size()}});
  // Names follow the pressure-set order, not the order of `getRegUnitSets`. `emitSetLimits` walks
  // the same order, so one `Idx` selects the name and the limit of the same set.
  for (const unsigned Number : Bank.getRegUnitSetOrder())
    OS << "    \"" << escapeForLiteral(Bank.getRegUnitSets()[Number].Name) << "\",\n";
  OS << R"(  };
  return PressureNameTable[Idx];
}

)";
}

void PressureWriter::emitSetLimits() {
  // The head already names the element type, so the largest limit has to be found before any row
  // is written. A limit of 300, for example, does not fit in 8 bits.
  unsigned MaxWeight = 0;
  for (const RegUnitSet& Set : Bank.getRegUnitSets())
    MaxWeight = std::max(MaxWeight, Set.Weight);

  OS << fillIn(SetLimitHead, {{"Class", ClassName}, {"Type", getMinimalTypeForRange(MaxWeight)}});
  for (const unsigned Number : Bank.getRegUnitSetOrder()) {
    const RegUnitSet& Set = Bank.getRegUnitSets()[Number];
    OS << "    " << Set.Weight << ",  \t// " << Set.Order << ": " << Set.Name << '\n';
  }
  OS << R"(  };
  return PressureLimitTable[Idx];
}

)";
}

void PressureWriter::emitClassSets() {
  OS << "/// Table of pressure sets per register class or unit.\n"
     << "static const int RCSetsTable[] = {\n";
  // The -1 ends each list for callers that walk it from the returned pointer; it is also why the
  // element type is the signed `int`.
  SetLists.Table.emit(OS, printInt, "-1");
  OS << "};\n\n";

  OS << fillIn(ClassSetsHead, {{"Class", ClassName}, {"Type", SetLists.getOffsetType()}});
  // The class number selects the entry of `SetLists`. A class whose list begins at 5 gets the
  // offset 5, and its function returns `&RCSetsTable[5]`.
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    OS << SetLists.getOffset(RC.EnumValue) << ',';
  OS << R"(};
  return &RCSetsTable[RCSetStartTable[RC->getID()]];
}

)";
}

void PressureWriter::emitUnitSets() {
  OS << fillIn(UnitSetsHead, {{"Class", ClassName},
                              {"NumUnits", Bank.getNumNativeRegUnits()},
                              {"Type", SetLists.getOffsetType()}});
  // A unit has no list of its own but names an entry through `RegClassUnitSetsIdx`; units with the
  // same entry therefore get the same offset.
  for (const RegUnit& Unit : Bank.getNativeRegUnits())
    OS << SetLists.getOffset(Unit.RegClassUnitSetsIdx) << ',';
  OS << R"(};
  return &RCSetsTable[RUSetStartTable[RegUnit]];
}

)";
}

} // namespace

void RegisterInfoEmitter::EmitRegUnitPressure() { PressureWriter(Bank, ClassName, OS).run(); }

} // namespace vorn
