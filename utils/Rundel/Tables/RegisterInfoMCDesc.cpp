// The section GET_REGINFO_MC_DESC: what an assembler or disassembler needs to know of registers.

#include "Tables/RegisterInfoMCDesc.h"

#include "EmitterSupport.h"
#include "Tables/RegisterInfoDwarf.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <utility>

namespace vorn {
namespace {

/// A descriptor packs the scale into the bits below the offset of the unit list.
constexpr unsigned ScaleLimit = 16;

/// Stores each number as its distance from the one before, modulo 2^16. Registers that are built
/// alike then have equal lists, and share one.
template <typename Range, typename Projection = std::identity>
DiffVec diffEncode(uint16_t Start, const Range& Items, Projection NumberOf = {}) {
  DiffVec Diffs;
  for (const auto& Item : Items) {
    const uint16_t Number = std::invoke(NumberOf, Item);
    Diffs.push_back(Number - std::exchange(Start, Number));
  }
  return Diffs;
}

/// How far the units advance from one register to the next around `Reg`. Starting each unit list at
/// this scale times the register's number makes the lists of such neighbours equal.
unsigned computeUnitScale(const std::deque<CodeGenRegister>& Registers,
                          const CodeGenRegister& Reg) {
  const auto Advance = [](const CodeGenRegister& From, const CodeGenRegister& To) {
    return From.NativeRegUnits.count() == To.NativeRegUnits.count()
               ? *To.NativeRegUnits.begin() - *From.NativeRegUnits.begin()
               : ScaleLimit;
  };

  const size_t Position = Reg.EnumValue - 1;
  unsigned Scale = ScaleLimit;
  if (Position != 0)
    Scale = std::min(Scale, Advance(Registers[Position - 1], Reg));
  if (Position + 1 != Registers.size())
    Scale = std::min(Scale, Advance(Reg, Registers[Position + 1]));
  return Scale < ScaleLimit ? Scale : 0;
}

/// Bits of "HWEncoding" that are no constants count as 0.
unsigned getEncoding(const CodeGenRegister& Reg) {
  constexpr unsigned EncodingBits = 16;
  const BitsInit* Bits = Reg.TheDef->getValueAsBitsInit("HWEncoding");
  unsigned Encoding = 0;
  for (unsigned Position = 0; Position != Bits->getNumBits(); ++Position) {
    if (Bits->getBit(Position) != BitInit::get(true))
      continue;
    if (Position >= EncodingBits)
      reportOutOfRange("HWEncoding", Reg.TheDef);
    Encoding |= 1u << Position;
  }
  return Encoding;
}

} // namespace

RegisterLists::RegisterLists(const CodeGenRegBank& Bank, const CodeGenRegister& Reg)
    : SuperRegs(diffEncode(Reg.EnumValue, Reg.getSuperRegs(), &CodeGenRegister::EnumValue)),
      UnitScale(computeUnitScale(Bank.getRegisters(), Reg)),
      Units(diffEncode(UnitScale * Reg.EnumValue, Reg.NativeRegUnits)),
      UnitLaneMasks(Reg.RegUnitLaneMasks.begin(), Reg.RegUnitLaneMasks.begin() + Units.size()) {
  SetVector<const CodeGenRegister*> Subs;
  Reg.addSubRegsPreOrder(Subs);
  SubRegs = diffEncode(Reg.EnumValue, Subs, &CodeGenRegister::EnumValue);
  for (const CodeGenRegister* Sub : Subs)
    SubRegIndices.push_back(Reg.getSubRegIndex(Sub)->EnumValue);

  // A mask of all lanes would read as the end of its list.
  if (std::ranges::count(UnitLaneMasks, CodeGenSubRegIndex::AllLanes) != 0)
    reportOutOfRange("Unit lane mask", Reg.TheDef);
}

PackedLists::PackedLists(const CodeGenRegBank& Bank) {
  for (const CodeGenRegister& Reg : Bank.getRegisters()) {
    const RegisterLists& Lists = PerRegister.emplace_back(Bank, Reg);
    Diffs.add(Lists.SubRegs);
    Diffs.add(Lists.SuperRegs);
    Diffs.add(Lists.Units);
    LaneMasks.add(Lists.UnitLaneMasks);
    SubRegIndices.add(Lists.SubRegIndices);
    Names.add(Reg.getName());
  }
  Diffs.layout();
  LaneMasks.layout();
  SubRegIndices.layout();
  Names.layout();
  for (const CodeGenRegister& Reg : Bank.getRegisters())
    Encodings.push_back(getEncoding(Reg));
}

namespace {

void printMask(raw_ostream& OS, unsigned Mask) { OS << format("0x%08X", Mask); }

/// A set of numbers, written as bytes up to that of the highest number.
class BitVectorEmitter {
public:
  void add(unsigned Number) {
    Bits.resize(std::max(Bits.size(), Number + 1));
    Bits.set(Number);
  }
  void print(raw_ostream& OS) const { writeMaskWords(Bits, CHAR_BIT, OS); }

private:
  BitVector Bits;
};

/// Writes the tables of the section, each of which is named after the target.
class MCTableWriter {
public:
  MCTableWriter(const CodeGenRegBank& Bank, StringRef Target, const PackedLists& Lists,
                raw_ostream& OS)
      : OS(OS), Bank(Bank), Target(Target), Lists(Lists) {}

  void emitRegisterLists();
  void emitRegisterDescriptors();
  void emitRegUnitRoots();
  void emitRegClassMembers();
  void emitRegClassDescriptors();
  void emitEncodings();
  void emitInitializer(const DwarfRegMap& Dwarf);

private:
  template <typename Table, typename Printer>
  void emitTable(StringRef Type, StringRef Name, const Table& Rows, Printer Print,
                 StringRef Terminator = "0") {
    OS << "extern const " << Type << ' ' << Target << Name << "[] = {\n";
    Rows.emit(OS, Print, Terminator);
    OS << "};\n\n";
  }

  raw_ostream& OS;
  const CodeGenRegBank& Bank;
  const StringRef Target;
  const PackedLists& Lists;
};

void MCTableWriter::emitRegisterLists() {
  emitTable("MCPhysReg", "RegDiffLists", Lists.Diffs, printInt);
  emitTable("unsigned", "LaneMaskLists", Lists.LaneMasks, printMask, "~0u");
  emitTable("uint16_t", "SubRegIdxLists", Lists.SubRegIndices, printInt);

  OS << "extern const MCRegisterInfo::SubRegCoveredBits " << Target << "SubRegIdxRanges[] = {\n"
     << "  { 65535, 65535 },\n";
  for (const CodeGenSubRegIndex& Idx : Bank.getSubRegIndices())
    OS << "  { " << Idx.Offset << ", " << Idx.Size << " },\t// " << Idx.Name << '\n';
  OS << "};\n\n";

  emitTable("char", "RegStrings", Lists.Names, printChar);
}

void MCTableWriter::emitRegisterDescriptors() {
  OS << "extern const MCRegisterDesc " << Target << "RegDesc[] = { // Descriptors\n"
     << "  { " << Lists.Names.get("") << ", 0, 0, 0, 0, 0 },\n";
  for (const CodeGenRegister& Reg : Bank.getRegisters()) {
    const RegisterLists& Own = Lists.PerRegister[Reg.EnumValue - 1];
    OS << "  { " << Lists.Names.get(Reg.getName());
    OS << ", " << Lists.Diffs.get(Own.SubRegs);
    OS << ", " << Lists.Diffs.get(Own.SuperRegs);
    OS << ", " << Lists.SubRegIndices.get(Own.SubRegIndices);
    OS << ", " << Lists.Diffs.get(Own.Units) * ScaleLimit + Own.UnitScale;
    OS << ", " << Lists.LaneMasks.get(Own.UnitLaneMasks) << " },\n";
  }
  OS << "};\n\n";
}

void MCTableWriter::emitRegUnitRoots() {
  OS << "extern const MCPhysReg " << Target << "RegUnitRoots[][2] = {\n";
  const auto RootName = [](const CodeGenRegister* Root) { return getQualifiedName(Root->TheDef); };
  for (const RegUnit& Unit : Bank.getNativeRegUnits())
    OS << "  { " << join(Unit.getRoots(), ", ", RootName) << " },\n";
  OS << "};\n\n";
}

void MCTableWriter::emitRegClassMembers() {
  OS << "namespace {     // Register classes...\n";
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses()) {
    OS << "  // " << RC.Name << " Register Class...\n"
       << "  const MCPhysReg " << RC.Name << "[] = {\n    ";
    for (const Record* Def : RC.Orders.front())
      OS << getQualifiedName(Def) << ", ";
    OS << "\n  };\n\n";

    BitVectorEmitter Bits;
    for (const CodeGenRegister* Reg : RC.Members)
      Bits.add(Reg->EnumValue);
    OS << "  // " << RC.Name << " Bit set.\n"
       << "  const uint8_t " << RC.Name << "Bits[] = {\n    ";
    Bits.print(OS);
    OS << "\n  };\n\n";
  }
  OS << "}\n\n";
}

void MCTableWriter::emitRegClassDescriptors() {
  StringTable Names;
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    Names.add(RC.Name);
  Names.layout();
  emitTable("char", "RegClassStrings", Names, printChar);

  OS << "extern const MCRegisterClass " << Target << "MCRegisterClasses[] = {\n";
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    OS << "  { " << RC.Name << ", " << RC.Name << "Bits, " << Names.get(RC.Name) << ", "
       << RC.Orders.front().size() << ", sizeof(" << RC.Name << "Bits), " << RC.getQualifiedName()
       << "RegClassID, " << RC.SpillSize / 8 << ", " << RC.SpillAlignment / 8 << ", " << RC.CopyCost
       << ", " << (RC.Allocatable ? 1 : 0) << " },\n";
  OS << "};\n\n";
}

void MCTableWriter::emitEncodings() {
  OS << "extern const uint16_t " << Target << "RegEncodingTable[] = {\n"
     << "  0,\n";
  for (const unsigned Encoding : Lists.Encodings)
    OS << "  " << Encoding << ",\n";
  OS << "};\n";
}

void MCTableWriter::emitInitializer(const DwarfRegMap& Dwarf) {
  constexpr StringRef Head =
      R"(static inline void Init@Target@MCRegisterInfo(MCRegisterInfo *RI, unsigned RA, unsigned DwarfFlavour = 0, unsigned EHFlavour = 0, unsigned PC = 0) {
  RI->InitMCRegisterInfo(@Target@RegDesc, @NumRegs@, RA, PC, @Target@MCRegisterClasses, @NumClasses@, @Target@RegUnitRoots, @NumUnits@, @Target@RegDiffLists, @Target@LaneMaskLists, @Target@RegStrings, @Target@RegClassStrings, @Target@SubRegIdxLists, @NumIndices@,
@Target@SubRegIdxRanges, @Target@RegEncodingTable);

)";
  OS << fillIn(Head, {{"Target", Target},
                      {"NumRegs", Bank.getRegisters().size() + 1},
                      {"NumClasses", Bank.getRegClasses().size()},
                      {"NumUnits", Bank.getNumNativeRegUnits()},
                      {"NumIndices", Bank.getSubRegIndices().size() + 1}});
  Dwarf.EmitRegMapping(DwarfRegMap::Mode::MC, OS);
  OS << "}\n\n";
}

} // namespace

void RegisterInfoEmitter::runMCDesc(const DwarfRegMap& Dwarf, const PackedLists& Lists) {
  MCTableWriter Writer(Bank, Target.getName(), Lists, OS);

  emitSourceFileHeader("MC Register Information", OS);
  const GuardedSection Section(OS, "GET_REGINFO_MC_DESC", Style);
  OS << "namespace vorn {\n\n";
  Writer.emitRegisterLists();
  Writer.emitRegisterDescriptors();
  Writer.emitRegUnitRoots();
  Writer.emitRegClassMembers();
  Writer.emitRegClassDescriptors();
  Dwarf.EmitRegMappingTables(DwarfRegMap::Mode::MC, OS);
  Writer.emitEncodings();
  Writer.emitInitializer(Dwarf);
  OS << "} // End vorn namespace\n";
}

} // namespace vorn
