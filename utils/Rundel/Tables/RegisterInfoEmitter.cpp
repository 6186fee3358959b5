// The frame of the register information, and its two sections of declarations: the enumerations
// and the generated class.

#include "Tables/RegisterInfoEmitter.h"

#include "Backends.h"
#include "EmitterSupport.h"
#include "Tables/RegisterInfoDwarf.h"
#include "Tables/RegisterInfoMCDesc.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/Format.h"

#include <cassert>
#include <cstdint>
#include <utility>

namespace vorn {
namespace {

void checkCounts(const CodeGenRegBank& Bank) {
  if (Bank.getRegisters().empty())
    PrintFatalError("No 'Register' subclasses defined!");
  // The bank has refused any other count that the tables cannot hold.
  assert(Bank.getRegClasses().size() <= CodeGenRegBank::MaxCount && "the bank checks the counts");
}

/// Synthesized classes have their values from the others, so only record classes are named.
void checkClassRanges(const CodeGenRegBank& Bank) {
  const auto FitsAsBytes = [](unsigned Bits, bool IsExact) {
    return IsExact && Bits / 8 <= UINT16_MAX;
  };
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses()) {
    const Record* Def = RC.getDef();
    if (!Def)
      continue;
    if (!FitsAsBytes(RC.SpillSize, RC.SpillSizeIsExact))
      reportOutOfRange("Spill size", Def);
    if (!FitsAsBytes(RC.SpillAlignment, RC.SpillAlignmentIsExact))
      reportOutOfRange("Spill alignment", Def);
    if (!RC.CopyCostIsExact || !std::in_range<int8_t>(RC.CopyCost))
      reportOutOfRange("CopyCost", Def);
  }
}

/// Encloses what is written during its lifetime in an unnamed enumeration, and that in a namespace
/// unless the namespace's name is empty.
class EnumScope {
public:
  EnumScope(raw_ostream& OS, StringRef Namespace) : OS(OS), HasNamespace(!Namespace.empty()) {
    if (HasNamespace)
      OS << "namespace " << Namespace << " {\n";
    OS << "enum {\n";
  }
  ~EnumScope() { OS << (HasNamespace ? "};\n}\n" : "};\n"); }

private:
  raw_ostream& OS;
  const bool HasNamespace;
};

void emitRegisterEnum(const CodeGenRegBank& Bank, StringRef Namespace, raw_ostream& OS) {
  const EnumScope Enum(OS, Namespace);
  OS << "  NoRegister,\n";
  for (const CodeGenRegister& Reg : Bank.getRegisters())
    OS << "  " << Reg.getName() << " = " << Reg.EnumValue << ",\n";
  OS << "  NUM_TARGET_REGS \t// " << Bank.getRegisters().size() + 1 << '\n';
}

void emitRegClassEnum(const CodeGenRegBank& Bank, StringRef Namespace, raw_ostream& OS) {
  OS << "\n// Register classes\n";
  const EnumScope Enum(OS, Namespace);
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    OS << "  " << RC.Name << "RegClassID = " << RC.EnumValue << ",\n";
  OS << "\n  ";
}

void emitAltNameEnum(ArrayRef<const Record*> Indices, StringRef Namespace, raw_ostream& OS) {
  if (Indices.size() < 2)
    return;
  OS << "\n// Register alternate name indices\n";
  const EnumScope Enum(OS, Namespace);
  for (size_t I = 0; I != Indices.size(); ++I)
    OS << "  " << Indices[I]->getName() << ",\t// " << I << '\n';
  OS << "  NUM_TARGET_REG_ALT_NAMES = " << Indices.size() << '\n';
}

void emitSubRegIndexEnum(const std::deque<CodeGenSubRegIndex>& Indices, raw_ostream& OS) {
  if (Indices.empty())
    return;
  OS << "\n// Subregister indices\n";
  const EnumScope Enum(OS, Indices.front().Namespace);
  OS << "  NoSubRegister,\n";
  for (const CodeGenSubRegIndex& Idx : Indices)
    OS << "  " << Idx.Name << ",\t// " << Idx.EnumValue << '\n';
  OS << "  NUM_TARGET_SUBREGS\n";
}

constexpr StringRef ClassHead = R"(#include "vorn/Target/TargetRegisterInfo.h"

namespace vorn {

class @Target@FrameLowering;

struct @Class@ : public TargetRegisterInfo {
  explicit @Class@(unsigned RA, unsigned D = 0, unsigned E = 0, unsigned PC = 0);
)";

constexpr StringRef SubRegMembers =
    R"(  unsigned composeSubRegIndicesImpl(unsigned, unsigned) const override;
  unsigned composeSubRegIndexLaneMaskImpl(unsigned, unsigned) const override;
  const TargetRegisterClass *getSubClassWithSubReg(const TargetRegisterClass*, unsigned) const override;
)";

constexpr StringRef CommonMembers =
    R"(  const RegClassWeight &getRegClassWeight(const TargetRegisterClass *RC) const override;
  unsigned getRegUnitWeight(unsigned RegUnit) const override;
  unsigned getNumRegPressureSets() const override;
  const char *getRegPressureSetName(unsigned Idx) const override;
  unsigned getRegPressureSetLimit(const MachineFunction &MF, unsigned Idx) const override;
  const int *getRegClassPressureSets(const TargetRegisterClass *RC) const override;
  const int *getRegUnitPressureSets(unsigned RegUnit) const override;
  ArrayRef<const char *> getRegMaskNames() const override;
  ArrayRef<const uint32_t *> getRegMasks() const override;
  /// Devirtualized TargetFrameLowering.
  static const @Target@FrameLowering *getFrameLowering(
      const MachineFunction &MF);
)";

/// A table entry is a class number plus 1 in 16 bits, which the defined classes alone can outgrow.
/// They are refused before the bank infers further classes, in time and memory quadratic in them.
CodeGenRegBank& getBankOfFewClasses(const CodeGenTarget& Target, RecordKeeper& Records) {
  if (Records.getClass("RegisterClass") &&
      Records.getAllDerivedDefinitions("RegisterClass").size() >= CodeGenRegBank::MaxCount)
    PrintFatalError("Too many register classes.");
  return Target.getRegBank();
}

} // namespace

void checkTargetDescRanges(const CodeGenRegBank& Bank) {
  // Each entry of that table is a class number plus 1.
  if (!Bank.getSubRegIndices().empty() && Bank.getRegClasses().size() >= CodeGenRegBank::MaxCount)
    PrintFatalError("Too many register classes.");
  for (const RegUnit& Unit : Bank.getNativeRegUnits())
    if (Unit.Weight > UINT8_MAX)
      reportOutOfRange("Unit weight", Unit.getRoots().front()->TheDef);
}

void reportOutOfRange(StringRef What, const Record* R) {
  PrintFatalError(R, Twine(What) + " of '" + R->getName() + "' is out of range");
}

void writeMaskWords(const BitVector& Bits, unsigned Width, raw_ostream& OS) {
  std::vector<uint32_t> Words((Bits.size() + Width - 1) / Width);
  for (const unsigned Bit : Bits.set_bits())
    Words[Bit / Width] |= 1u << (Bit % Width);
  const unsigned NumDigits = Width / 4;
  for (const uint32_t Word : Words)
    OS << "0x" << format_hex_no_prefix(Word, NumDigits) << ", ";
}

RegisterInfoEmitter::RegisterInfoEmitter(RecordKeeper& Records, raw_ostream& OS)
    : Records(Records),
      OS(OS),
      Target(Records),
      Bank(getBankOfFewClasses(Target, Records)),
      ClassName(Target.getName() + "GenRegisterInfo") {}

void RegisterInfoEmitter::run() {
  checkCppIdentifierPrefix(Target.getName(), Target.getTargetRecord(), "target");
  // The namespaces of the first register, class and index hold the enumerations and the classes,
  // and the first also begins the names of tables.
  const auto CheckNamespace = [](StringRef Namespace, const Record* Owner) {
    if (!Namespace.empty() && Owner)
      checkCppIdentifier(Namespace, Owner, "namespace");
  };
  if (!Bank.getRegisters().empty())
    CheckNamespace(Bank.getRegisterNamespace(), Bank.getRegisters().front().TheDef);
  if (!Bank.getRegClasses().empty())
    CheckNamespace(Bank.getRegClasses().front().Namespace, Bank.getRegClasses().front().getDef());
  if (!Bank.getSubRegIndices().empty())
    CheckNamespace(Bank.getSubRegIndices().front().Namespace,
                   Bank.getSubRegIndices().front().TheDef);
  checkCounts(Bank);
  Bank.computeDerivedInfo();
  checkClassRanges(Bank);
  // In the order of the text that needs them.
  if (const std::vector<const Record*>& Indices = Target.getAltNameIndices(); Indices.size() > 1)
    for (const Record* Index : Indices)
      checkCppIdentifier(Index->getName(), Index, "alternate name index");
  const DwarfRegMap Dwarf(Bank);
  const PackedLists Lists(Bank);
  checkTargetDescRanges(Bank);
  checkNames(Dwarf);

  runEnums();
  runMCDesc(Dwarf, Lists);
  runTargetHeader();
  runTargetDesc(Dwarf);
}

void RegisterInfoEmitter::runEnums() {
  const StringRef Namespace = Bank.getRegisterNamespace();

  emitSourceFileHeader("Target Register Enum Values", OS);
  const GuardedSection Section(OS, "GET_REGINFO_ENUM", Style);
  OS << "namespace vorn {\n\n"
     << "class MCRegisterClass;\n"
     << "extern const MCRegisterClass " << Namespace << "MCRegisterClasses[];\n\n";
  emitRegisterEnum(Bank, Namespace, OS);
  emitRegClassEnum(Bank, Namespace, OS);
  emitAltNameEnum(Target.getAltNameIndices(), Namespace, OS);
  emitSubRegIndexEnum(Bank.getSubRegIndices(), OS);
  OS << "} // End vorn namespace\n";
}

void RegisterInfoEmitter::runTargetHeader() {
  emitSourceFileHeader("Register Information Header Fragment", OS);
  const GuardedSection Section(OS, "GET_REGINFO_HEADER", Style);
  OS << fillIn(ClassHead, {{"Target", Target.getName()}, {"Class", ClassName}});
  if (!Bank.getSubRegIndices().empty())
    OS << SubRegMembers;
  OS << fillIn(CommonMembers, {{"Target", Target.getName()}}) << "};\n\n";

  OS << "namespace " << Bank.getRegClasses().front().Namespace << " { // Register classes\n";
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    OS << "  extern const TargetRegisterClass " << RC.Name << "RegClass;\n";
  OS << "} // end of namespace " << Target.getName() << "\n\n"
     << "} // End vorn namespace\n";
}

void EmitRegisterInfo(RecordKeeper& Records, raw_ostream& OS) {
  RegisterInfoEmitter(Records, OS).run();
}

} // namespace vorn
