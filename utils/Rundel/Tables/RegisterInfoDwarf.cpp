// Reads the DWARF numbers of the registers and writes them as tables in both directions.

#include "Tables/RegisterInfoDwarf.h"

#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr int64_t NoNumber = -1;

/// Every table exists twice with the same rows: for debugging and for exception handling.
constexpr struct {
  StringRef Name;
  StringRef IsEH;
} FlavourKinds[] = {{"DwarfFlavour", "false"}, {"EHFlavour", "true"}};

} // namespace

/// The tables from DWARF numbers to registers, or those back.
struct DwarfRegMap::Direction {
  StringRef Suffix;
  StringRef Installer;
  bool (DwarfRegMap::*EmitRows)(size_t, raw_ostream&) const;
};

const DwarfRegMap::Direction DwarfRegMap::Directions[] = {
    {"Dwarf2L", "mapDwarfRegsToVORNRegs", &DwarfRegMap::emitReverseRows},
    {"L2Dwarf", "mapVORNRegsToDwarfRegs", &DwarfRegMap::emitForwardRows},
};

DwarfRegMap::DwarfRegMap(const CodeGenRegBank& Bank) : Namespace(Bank.getRegisterNamespace()) {
  // The registers come in a few long runs that are sorted already.
  auto Next = NumbersOf.end();
  for (const CodeGenRegister& Reg : Bank.getRegisters()) {
    const std::vector<int64_t> List = Reg.TheDef->getValueAsListOfInts("DwarfNumbers");
    NumFlavours = std::max(NumFlavours, List.size());
    const size_t NumBefore = NumbersOf.size();
    const auto Entry = NumbersOf.try_emplace(Next, Reg.TheDef);
    Next = std::next(Entry);
    if (NumbersOf.size() == NumBefore)
      PrintWarning(Reg.TheDef, "DWARF numbers for register " + getQualifiedName(Reg.TheDef) +
                                   "specified multiple times");
    Entry->second.Own.assign(List.begin(), List.end());
  }
  if (NumFlavours == 0)
    return;

  for (auto& [Def, Lists] : NumbersOf) {
    Lists.Own.resize(NumFlavours, NoNumber);
    Lists.Described = Lists.Own;
  }
  resolveAliases(Bank);
}

void DwarfRegMap::resolveAliases(const CodeGenRegBank& Bank) {
  for (const CodeGenRegister& Reg : Bank.getRegisters()) {
    const RecordVal* Field = Reg.TheDef->getValue("DwarfAlias");
    if (!Field)
      continue;
    const Record* Alias = getDefOrNull(Field->getValue());
    if (!Alias || !Bank.findReg(Alias))
      PrintFatalError(Reg.TheDef, "DwarfAlias of '" + Reg.getName() + "' is not a register");
    NumbersOf.at(Reg.TheDef).Described = NumbersOf.at(Alias).Described;
  }
}

std::string DwarfRegMap::getTableName(const Direction& Dir, StringRef Kind, size_t Flavour) const {
  return (Twine(Namespace) + Kind + Twine(Flavour) + Dir.Suffix).str();
}

bool DwarfRegMap::emitReverseRows(size_t Flavour, raw_ostream& OS) const {
  // Of several registers with one number, the last stays.
  std::map<int64_t, const Record*> RegisterOf;
  for (const auto& [Def, Lists] : NumbersOf)
    if (Lists.Own[Flavour] >= 0)
      RegisterOf[Lists.Own[Flavour]] = Def;
  for (const auto& [Number, Def] : RegisterOf)
    OS << "  { " << static_cast<uint32_t>(Number) << "U, " << getQualifiedName(Def) << " },\n";
  return !RegisterOf.empty();
}

bool DwarfRegMap::emitForwardRows(size_t Flavour, raw_ostream& OS) const {
  bool Any = false;
  for (const auto& [Def, Lists] : NumbersOf) {
    if (Lists.Described[Flavour] == NoNumber)
      continue;
    OS << "  { " << getQualifiedName(Def) << ", " << static_cast<int32_t>(Lists.Described[Flavour])
       << "U },\n";
    Any = true;
  }
  return Any;
}

void DwarfRegMap::declareNames(NameScope& Scope) const {
  for (const Direction& Dir : Directions)
    for (const auto& Kind : FlavourKinds)
      for (size_t Flavour = 0; Flavour != NumFlavours; ++Flavour) {
        const std::string Table = getTableName(Dir, Kind.Name, Flavour);
        Scope.reserve(Table, "a table of DWARF numbers");
        Scope.reserve(Table + "Size", "the size of a table of DWARF numbers");
      }
}

void DwarfRegMap::EmitRegMappingTables(Mode M, raw_ostream& OS) const {
  if (NumFlavours == 0)
    return;

  OS << "// " << Namespace << " Dwarf<->VORN register mappings.\n";
  for (const Direction& Dir : Directions) {
    for (const auto& Kind : FlavourKinds) {
      for (size_t Flavour = 0; Flavour != NumFlavours; ++Flavour) {
        const std::string Table = getTableName(Dir, Kind.Name, Flavour);
        OS << "extern const MCRegisterInfo::DwarfVORNRegPair " << Table << "[]";
        // A flavour in which no register has a number still needs a table, which C++ cannot
        // leave empty: it gets one row that its size of 0 leaves out.
        bool HasRows = true;
        if (M == Mode::MC) {
          OS << " = {\n";
          HasRows = (this->*Dir.EmitRows)(Flavour, OS);
          if (!HasRows)
            OS << "  { 0U, 0U }, // unused\n";
          OS << '}';
        }
        OS << ";\nextern const unsigned " << Table << "Size";
        if (M == Mode::MC)
          OS << " = " << (HasRows ? "array_lengthof(" + Table + ')' : std::string("0"));
        OS << ";\n\n";
      }
    }
  }
}

void DwarfRegMap::EmitRegMapping(Mode M, raw_ostream& OS) const {
  if (NumFlavours == 0)
    return;

  for (const Direction& Dir : Directions) {
    for (const auto& Kind : FlavourKinds) {
      OS << "  switch (" << Kind.Name << R"() {
  default:
    vorn_unreachable("Unknown DWARF flavour");
)";
      for (size_t Flavour = 0; Flavour != NumFlavours; ++Flavour) {
        const std::string Table = getTableName(Dir, Kind.Name, Flavour);
        OS << "  case " << Flavour << ":\n"
           << "    " << (M == Mode::MC ? "RI->" : "") << Dir.Installer << '(' << Table << ", "
           << Table << "Size, " << Kind.IsEH << ");\n"
           << "    break;\n";
      }
      OS << "  }\n";
    }
  }
}

} // namespace vorn
