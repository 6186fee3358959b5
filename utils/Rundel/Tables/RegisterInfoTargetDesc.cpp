// The section GET_REGINFO_TARGET_DESC: its frame, the register classes as a code generator sees
// them, and the constructor of the generated class.

#include "Tables/RegisterInfoEmitter.h"

#include "EmitterSupport.h"
#include "Tables/RegisterInfoDwarf.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/Format.h"

namespace vorn {
namespace {

void printSimpleValueType(raw_ostream& OS, MVT::SimpleValueType VT) { OS << getEnumName(VT); }

/// Writes the `TargetRegisterClass` objects and the tables to which they point.
class RegClassWriter {
public:
  RegClassWriter(const CodeGenRegBank& Bank, StringRef Target, raw_ostream& OS);

  void emitValueTypeLists();
  void emitClasses();

private:
  SubRegIndexList emitClassMasks(const CodeGenRegisterClass& RC);
  void emitSuperClasses(const CodeGenRegisterClass& RC);
  void emitAllocationOrders(const CodeGenRegisterClass& RC);
  void emitClassObject(const CodeGenRegisterClass& RC, unsigned SuperRegIdxOffset);

  raw_ostream& OS;
  const CodeGenRegBank& Bank;
  const std::list<CodeGenRegisterClass>& Classes;
  const StringRef Target;
  SequenceToOffsetTable<SmallVector<MVT::SimpleValueType, 4>> VTLists;
};

RegClassWriter::RegClassWriter(const CodeGenRegBank& Bank, StringRef Target, raw_ostream& OS)
    : OS(OS), Bank(Bank), Classes(Bank.getRegClasses()), Target(Target) {
  for (const CodeGenRegisterClass& RC : Classes)
    VTLists.add(RC.VTs);
  VTLists.layout();
}

void RegClassWriter::emitValueTypeLists() {
  OS << "\nstatic const MVT::SimpleValueType VTLists[] = {\n";
  VTLists.emit(OS, printSimpleValueType, "MVT::Other");
  OS << "};\n";
}

void RegClassWriter::emitClasses() {
  OS << "\n\nstatic const TargetRegisterClass *const NullRegClasses[] = { nullptr };\n\n";

  std::vector<SubRegIndexList> SuperRegIndices;
  SubRegIndexTable SuperRegIdxSeqs;
  for (const CodeGenRegisterClass& RC : Classes)
    SuperRegIdxSeqs.add(SuperRegIndices.emplace_back(emitClassMasks(RC)));
  SuperRegIdxSeqs.layout();
  OS << "static const uint16_t SuperRegIdxSeqs[] = {\n";
  SuperRegIdxSeqs.emit(OS, printInt);
  OS << "};\n\n";

  for (const CodeGenRegisterClass& RC : Classes)
    if (!RC.SuperClasses.empty())
      emitSuperClasses(RC);
  for (const CodeGenRegisterClass& RC : Classes)
    if (!RC.AltOrderSelect.empty())
      emitAllocationOrders(RC);

  OS << "\nnamespace " << Classes.front().Namespace << " {   // Register class instances\n";
  for (const CodeGenRegisterClass& RC : Classes)
    emitClassObject(RC, SuperRegIdxSeqs.get(SuperRegIndices[RC.EnumValue]));
  OS << "}\n";

  OS << "\nnamespace {\n"
     << "  const TargetRegisterClass* const RegisterClasses[] = {\n";
  for (const CodeGenRegisterClass& RC : Classes)
    OS << "    &" << RC.getQualifiedName() << "RegClass,\n";
  OS << "  };\n}\n";
}

/// Writes the mask of the sub-classes, and after it a mask of classes for each index that leads
/// from some class into `RC`. Returns those indices.
SubRegIndexList RegClassWriter::emitClassMasks(const CodeGenRegisterClass& RC) {
  OS << "static const uint32_t " << RC.Name << "SubClassMask[] = {\n  ";
  writeMaskWords(RC.SubClasses, MaskWordBits, OS);

  SubRegIndexList Indices;
  for (const CodeGenSubRegIndex& Idx : Bank.getSubRegIndices()) {
    BitVector SuperRegClasses(Classes.size());
    RC.getSuperRegClasses(&Idx, SuperRegClasses);
    if (!SuperRegClasses.any())
      continue;
    Indices.push_back(Idx.EnumValue);
    OS << "\n  ";
    writeMaskWords(SuperRegClasses, MaskWordBits, OS);
    OS << "// " << Idx.Name;
  }
  OS << "\n};\n\n";
  return Indices;
}

void RegClassWriter::emitSuperClasses(const CodeGenRegisterClass& RC) {
  OS << "static const TargetRegisterClass *const " << RC.Name << "Superclasses[] = {\n";
  for (const CodeGenRegisterClass* Super : RC.SuperClasses)
    OS << "  &" << Super->getQualifiedName() << "RegClass,\n";
  OS << "  nullptr\n};\n\n";
}

void RegClassWriter::emitAllocationOrders(const CodeGenRegisterClass& RC) {
  OS << "\nstatic inline unsigned " << RC.Name << "AltOrderSelect(const MachineFunction &MF) {"
     << RC.AltOrderSelect << "}\n\n"
     << "static ArrayRef<MCPhysReg> " << RC.Name
     << "GetRawAllocationOrder(const MachineFunction &MF) {\n";
  for (size_t I = 1; I != RC.Orders.size(); ++I)
    if (!RC.Orders[I].empty())
      OS << "  static const MCPhysReg AltOrder" << I << "[] = { "
         << join(RC.Orders[I], ", ", getQualifiedName) << " };\n";

  OS << "  const MCRegisterClass &MCR = " << Target << "MCRegisterClasses[" << RC.getQualifiedName()
     << "RegClassID];\n"
     << "  const ArrayRef<MCPhysReg> Order[] = {\n"
     << "    makeArrayRef(MCR.begin(), MCR.getNumRegs())";
  for (size_t I = 1; I != RC.Orders.size(); ++I) {
    if (RC.Orders[I].empty())
      OS << ",\n    ArrayRef<MCPhysReg>()";
    else
      OS << ",\n    makeArrayRef(AltOrder" << I << ')';
  }
  OS << "\n  };\n"
     << "  const unsigned Select = " << RC.Name << "AltOrderSelect(MF);\n"
     << "  assert(Select < " << RC.Orders.size() << ");\n"
     << "  return Order[Select];\n"
     << "}\n";
}

void RegClassWriter::emitClassObject(const CodeGenRegisterClass& RC, unsigned SuperRegIdxOffset) {
  const std::string& Name = RC.Name;
  OS << "  extern const TargetRegisterClass " << Name << "RegClass = {\n"
     << "    &" << Target << "MCRegisterClasses[" << Name << "RegClassID],\n"
     << "    VTLists + " << VTLists.get(RC.VTs) << ",\n"
     << "    " << Name << "SubClassMask,\n"
     << "    SuperRegIdxSeqs + " << SuperRegIdxOffset << ",\n"
     << "    " << format("0x%08x", RC.LaneMask) << ",\n"
     << "    " << unsigned{RC.AllocationPriority} << ",\n"
     << "    " << (RC.HasDisjunctSubRegs ? "true" : "false") << ", /* HasDisjunctSubRegs */\n"
     << "    " << (RC.SuperClasses.empty() ? "NullRegClasses" : Name + "Superclasses") << ",\n"
     << "    " << (RC.AltOrderSelect.empty() ? "nullptr" : Name + "GetRawAllocationOrder") << '\n'
     << "  };\n\n";
}

void emitExtraDescriptors(const CodeGenRegBank& Bank, StringRef Target, raw_ostream& OS) {
  BitVector Allocatable(Bank.getRegisters().size() + 1);
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    if (RC.Allocatable)
      for (const CodeGenRegister* Reg : RC.Members)
        Allocatable.set(Reg->EnumValue);

  OS << "\nstatic const TargetRegisterInfoDesc " << Target
     << "RegInfoDesc[] = { // Extra Descriptors\n"
     << "  { 0, 0 },\n";
  for (const CodeGenRegister& Reg : Bank.getRegisters())
    OS << "  { " << Reg.CostPerUse << ", " << (Allocatable.test(Reg.EnumValue) ? 1 : 0) << " },\n";
  OS << "};\n";
}

constexpr StringRef MCTableDeclarations = R"(extern const MCRegisterDesc @Target@RegDesc[];
extern const MCPhysReg @Target@RegDiffLists[];
extern const unsigned @Target@LaneMaskLists[];
extern const char @Target@RegStrings[];
extern const char @Target@RegClassStrings[];
extern const MCPhysReg @Target@RegUnitRoots[][2];
extern const uint16_t @Target@SubRegIdxLists[];
extern const MCRegisterInfo::SubRegCoveredBits @Target@SubRegIdxRanges[];
extern const uint16_t @Target@RegEncodingTable[];
)";

constexpr StringRef ConstructorHead = R"(@Class@::
@Class@(unsigned RA, unsigned DwarfFlavour, unsigned EHFlavour, unsigned PC)
  : TargetRegisterInfo(@Target@RegInfoDesc, RegisterClasses, RegisterClasses+@NumClasses@,
             SubRegIndexNameTable, SubRegIndexLaneMaskTable, 0x@CoveringLanes@) {
  InitMCRegisterInfo(@Target@RegDesc, @NumRegs@, RA, PC,
                     @Target@MCRegisterClasses, @NumClasses@,
                     @Target@RegUnitRoots,
                     @NumUnits@,
                     @Target@RegDiffLists,
                     @Target@LaneMaskLists,
                     @Target@RegStrings,
                     @Target@RegClassStrings,
                     @Target@SubRegIdxLists,
                     @NumIndices@,
                     @Target@SubRegIdxRanges,
                     @Target@RegEncodingTable);

)";

constexpr StringRef GetFrameLowering = R"(const @Target@FrameLowering *
@Class@::getFrameLowering(const MachineFunction &MF) {
  return static_cast<const @Target@FrameLowering *>(
      MF.getSubtarget().getFrameLowering());
}

)";

} // namespace

void RegisterInfoEmitter::runTargetDesc(const DwarfRegMap& Dwarf) {
  const std::string& Name = Target.getName();
  RegClassWriter Classes(Bank, Name, OS);

  emitSourceFileHeader("Target Register and Register Classes Information", OS);
  const GuardedSection Section(OS, "GET_REGINFO_TARGET_DESC", Style);
  OS << "namespace vorn {\n\n"
     << "extern const MCRegisterClass " << Name << "MCRegisterClasses[];\n";
  Classes.emitValueTypeLists();
  emitSubRegIndexTables();
  Classes.emitClasses();
  emitExtraDescriptors(Bank, Name, OS);
  emitSubRegFunctions();
  EmitRegUnitPressure();
  emitConstructor(Dwarf);
  emitCalleeSavedRegs();
  OS << fillIn(GetFrameLowering, {{"Target", Name}, {"Class", ClassName}});
  OS << "} // End vorn namespace\n";
}

void RegisterInfoEmitter::emitConstructor(const DwarfRegMap& Dwarf) {
  OS << fillIn(MCTableDeclarations, {{"Target", Target.getName()}});
  Dwarf.EmitRegMappingTables(DwarfRegMap::Mode::Constructor, OS);
  OS << fillIn(ConstructorHead, {{"Target", Target.getName()},
                                 {"Class", ClassName},
                                 {"NumRegs", Bank.getRegisters().size() + 1},
                                 {"NumClasses", Bank.getRegClasses().size()},
                                 {"NumUnits", Bank.getNumNativeRegUnits()},
                                 {"NumIndices", Bank.getSubRegIndices().size() + 1},
                                 {"CoveringLanes", Twine::hex(Bank.getCoveringLanes()).str()}});
  Dwarf.EmitRegMapping(DwarfRegMap::Mode::Constructor, OS);
  OS << "}\n\n";
}

} // namespace vorn
