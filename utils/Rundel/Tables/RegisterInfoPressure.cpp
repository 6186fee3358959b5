// The functions of GET_REGINFO_TARGET_DESC that describe register pressure.

#include "EmitterSupport.h"
#include "Tables/RegisterInfoEmitter.h"

#include <algorithm>
#include <cstdint>

namespace vorn {
namespace {

/// For each entry of the bank's `getRegClassUnitSets`, its sets by pressure-set number, ascending.
struct PressureSetLists {
  explicit PressureSetLists(const CodeGenRegBank& Bank) {
    for (const std::vector<unsigned>& UnitSets : Bank.getRegClassUnitSets()) {
      std::vector<int>& List = Lists.emplace_back();
      for (unsigned Set : UnitSets)
        List.push_back(Bank.getRegUnitSets()[Set].Order);
      std::ranges::sort(List);
      Table.add(List);
    }
    Table.layout();
  }

  unsigned getOffset(unsigned Entry) const { return Table.get(Lists[Entry]); }
  StringRef getOffsetType() const { return getMinimalTypeForRange(Table.size() - 1); }

  std::vector<std::vector<int>> Lists;
  SequenceToOffsetTable<std::vector<int>> Table;
};

class PressureWriter {
public:
  PressureWriter(raw_ostream& OS, const CodeGenRegBank& Bank, StringRef ClassName)
      : OS(OS), Bank(Bank), ClassName(ClassName), SetLists(Bank) {}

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

  void emitUnitAssertion() {
    OS << "  assert(RegUnit < " << Bank.getNumNativeRegUnits()
       << " && \"invalid register unit\");\n";
  }

  raw_ostream& OS;
  const CodeGenRegBank& Bank;
  const StringRef ClassName;
  const PressureSetLists SetLists;
};

void PressureWriter::emitClassWeights() {
  OS << "/// Get the weight in units of pressure for this register class.\n"
     << "const RegClassWeight &" << ClassName << R"(::
getRegClassWeight(const TargetRegisterClass *RC) const {
  static const RegClassWeight RCWeightTable[] = {
)";
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    OS << "    {" << (RC.Members.empty() ? 0 : RC.Members.front()->getWeight(Bank)) << ", "
       << Bank.getWeightOfUnits(RC.buildRegUnitSet(Bank)) << "},  \t// " << RC.Name << '\n';
  OS << R"(  };
  return RCWeightTable[RC->getID()];
}

)";
}

void PressureWriter::emitUnitWeights() {
  OS << "/// Get the weight in units of pressure for this register unit.\n"
     << "unsigned " << ClassName << "::\n"
     << "getRegUnitWeight(unsigned RegUnit) const {\n";
  emitUnitAssertion();

  const ArrayRef<RegUnit> Units = Bank.getNativeRegUnits();
  if (std::ranges::max(Units, {}, &RegUnit::Weight).Weight <= 1) {
    OS << "  // All register units have unit weight.\n"
       << "  return 1;\n";
  } else {
    OS << "  static const uint8_t RUWeightTable[] = {\n    ";
    for (const RegUnit& Unit : Units) {
      if (Unit.Weight > UINT8_MAX)
        reportOutOfRange("Unit weight", Unit.getRoots().front()->TheDef);
      OS << Unit.Weight << ", ";
    }
    OS << "};\n"
       << "  return RUWeightTable[RegUnit];\n";
  }
  OS << "}\n\n\n";
}

void PressureWriter::emitSetNames() {
  OS << "// Get the number of dimensions of register pressure.\n"
     << "unsigned " << ClassName << "::getNumRegPressureSets() const {\n"
     << "  return " << Bank.getRegUnitSets().size() << ";\n"
     << "}\n\n";

  OS << "// Get the name of this register unit pressure set.\n"
     << "const char *" << ClassName << R"(::
getRegPressureSetName(unsigned Idx) const {
  static const char *const PressureNameTable[] = {
)";
  for (unsigned Number : Bank.getRegUnitSetOrder())
    OS << "    \"" << Bank.getRegUnitSets()[Number].Name << "\",\n";
  OS << R"(  };
  return PressureNameTable[Idx];
}

)";
}

void PressureWriter::emitSetLimits() {
  unsigned MaxWeight = 0;
  for (const RegUnitSet& Set : Bank.getRegUnitSets())
    MaxWeight = std::max(MaxWeight, Set.Weight);

  OS << "// Get the register unit pressure limit for this dimension.\n"
     << "// This limit must be adjusted dynamically for reserved registers.\n"
     << "unsigned " << ClassName << "::\n"
     << "getRegPressureSetLimit(const MachineFunction &MF, unsigned Idx) const {\n"
     << "  static const " << getMinimalTypeForRange(MaxWeight) << " PressureLimitTable[] = {\n";
  for (unsigned Number : Bank.getRegUnitSetOrder()) {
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
  SetLists.Table.emit(OS, printInt, "-1");
  OS << "};\n\n";

  OS << "/// Get the dimensions of register pressure impacted by this register class.\n"
     << "/// Returns a -1 terminated array of pressure set IDs\n"
     << "const int* " << ClassName << "::\n"
     << "getRegClassPressureSets(const TargetRegisterClass *RC) const {\n"
     << "  static const " << SetLists.getOffsetType() << " RCSetStartTable[] = {\n    ";
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    OS << SetLists.getOffset(RC.EnumValue) << ',';
  OS << R"(};
  return &RCSetsTable[RCSetStartTable[RC->getID()]];
}

)";
}

void PressureWriter::emitUnitSets() {
  OS << "/// Get the dimensions of register pressure impacted by this register unit.\n"
     << "/// Returns a -1 terminated array of pressure set IDs\n"
     << "const int* " << ClassName << "::\n"
     << "getRegUnitPressureSets(unsigned RegUnit) const {\n";
  emitUnitAssertion();
  OS << "  static const " << SetLists.getOffsetType() << " RUSetStartTable[] = {\n    ";
  for (const RegUnit& Unit : Bank.getNativeRegUnits())
    OS << SetLists.getOffset(Unit.RegClassUnitSetsIdx) << ',';
  OS << R"(};
  return &RCSetsTable[RUSetStartTable[RegUnit]];
}

)";
}

} // namespace

void RegisterInfoEmitter::EmitRegUnitPressure() { PressureWriter(OS, Bank, ClassName).run(); }

} // namespace vorn
