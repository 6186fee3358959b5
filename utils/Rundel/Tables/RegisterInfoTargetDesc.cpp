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

// Has the shape of an element printer, as `VTLists.emit` expects.
void printSimpleValueType(raw_ostream& OS, MVT::SimpleValueType VT) { OS << getEnumName(VT); }

/// "0x" and eight lower-case hexadecimal digits.
std::string toHexWord(uint32_t Value) {
  // The stream is a temporary that is gone at the end of its statement, so `Text` is complete when
  // returned. The value 255 gives 0x000000ff.
  std::string Text;
  raw_string_ostream(Text) << format("0x%08x", Value);
  return Text;
}

/// The `TargetRegisterClass` objects and the tables to which they point, computed when built and
/// then only written.
class RegClassWriter {
public:
  RegClassWriter(const CodeGenRegBank& Bank, StringRef Target, raw_ostream& OS);

  void emitValueTypeLists() const;
  void emitClasses() const;

private:
  /// The classes of which `Classes` holds the registers that have, at `Index`, a sub-register in
  /// one class.
  struct SuperRegClasses {
    // Points into the bank, as does the reference `Classes` in the writer, so the bank must
    // outlive the writer.
    const CodeGenSubRegIndex* Index;
    BitVector Classes;
  };

  void emitClassMasks(const CodeGenRegisterClass& RC) const;
  void emitSuperClasses(const CodeGenRegisterClass& RC) const;
  void emitAllocationOrders(const CodeGenRegisterClass& RC) const;
  void emitClassObject(const CodeGenRegisterClass& RC) const;

  raw_ostream& OS;
  const std::list<CodeGenRegisterClass>& Classes;
  const StringRef Target;
  SequenceToOffsetTable<SmallVector<MVT::SimpleValueType, 4>> VTLists;
  std::vector<std::vector<SuperRegClasses>> SuperRegClassesOf; ///< By class number.
  std::vector<SubRegIndexList> SuperRegIndices;                ///< By class number.
  SubRegIndexTable SuperRegIdxSeqs;
};

// Does all the packing up front. The emitting methods are constant and rely on the offsets being
// final.
RegClassWriter::RegClassWriter(const CodeGenRegBank& Bank, StringRef Target, raw_ostream& OS)
    : OS(OS), Classes(Bank.getRegClasses()), Target(Target) {
  // One element is appended to each vector per class, in bank order. They are read later by
  // `EnumValue`, so a class's number must equal its position in the bank.
  for (const CodeGenRegisterClass& RC : Classes) {
    VTLists.add(RC.VTs);
    std::vector<SuperRegClasses>& Masks = SuperRegClassesOf.emplace_back();
    SubRegIndexList& Indices = SuperRegIndices.emplace_back();
    for (const CodeGenSubRegIndex& Idx : Bank.getSubRegIndices()) {
      BitVector Supers(Classes.size());
      RC.getSuperRegClasses(&Idx, Supers);
      // An index through which no class leads into `RC` is left out of both lists. They must stay
      // parallel: the generated class object finds the meaning of its n-th extra mask from the
      // n-th index in its list.
      if (!Supers.any())
        continue;
      Indices.push_back(Idx.EnumValue);
      Masks.push_back({&Idx, std::move(Supers)});
    }
    // An empty list is added too, because `emitClassObject` asks for the offset of every class's
    // list.
    SuperRegIdxSeqs.add(Indices);
  }
  // Both tables are laid out once all lists are in and before any offset is asked for.
  VTLists.layout();
  SuperRegIdxSeqs.layout();
}

void RegClassWriter::emitValueTypeLists() const {
  OS << "\nstatic const MVT::SimpleValueType VTLists[] = {\n";
  // `MVT::Other` ends each list, so the class object needs only a pointer to the start.
  VTLists.emit(OS, printSimpleValueType, "MVT::Other");
  OS << "};\n";
}

// Writes the masks, index lists, super-class lists and allocation orders before the class objects,
// whose initialisers name them. The array of pointers comes last because it takes the addresses of
// those objects.
void RegClassWriter::emitClasses() const {
  // Shared by all classes without super-classes: a list that holds only its terminator.
  OS << "\n\nstatic const TargetRegisterClass *const NullRegClasses[] = { nullptr };\n\n";

  for (const CodeGenRegisterClass& RC : Classes)
    emitClassMasks(RC);
  OS << "static const uint16_t SuperRegIdxSeqs[] = {\n";
  SuperRegIdxSeqs.emit(OS, printInt);
  OS << "};\n\n";

  // The conditions of this loop and the next must match those in `emitClassObject`, which names
  // these tables and functions only for classes that have them.
  for (const CodeGenRegisterClass& RC : Classes)
    if (!RC.SuperClasses.empty())
      emitSuperClasses(RC);
  for (const CodeGenRegisterClass& RC : Classes)
    if (!RC.AltOrderSelect.empty())
      emitAllocationOrders(RC);

  // The namespace of the first class encloses all the objects, so the bank must hold at least one
  // class.
  OS << "\nnamespace " << Classes.front().Namespace << " {   // Register class instances\n";
  for (const CodeGenRegisterClass& RC : Classes)
    emitClassObject(RC);
  OS << "}\n";

  // In class order; the generated constructor passes the start of this array and the start plus
  // the number of classes.
  OS << "\nnamespace {\n"
     << "  const TargetRegisterClass* const RegisterClasses[] = {\n";
  for (const CodeGenRegisterClass& RC : Classes)
    OS << "    &" << RC.getQualifiedName() << "RegClass,\n";
  OS << "  };\n}\n";
}

/// Writes the mask of the sub-classes, and after it a mask of classes for each index that leads
/// from some class into `RC`.
void RegClassWriter::emitClassMasks(const CodeGenRegisterClass& RC) const {
  OS << "static const uint32_t " << RC.Name << "SubClassMask[] = {\n  ";
  // The mask of the class's own sub-classes comes first. A class with two entries in
  // `SuperRegClassesOf` therefore gets three masks in a row, the last two in the order of its
  // index list.
  writeMaskWords(RC.SubClasses, MaskWordBits, OS);
  for (const auto& [Index, Supers] : SuperRegClassesOf[RC.EnumValue]) {
    OS << "\n  ";
    writeMaskWords(Supers, MaskWordBits, OS);
    // The name is a line comment, so nothing may follow it on the line; the next mask and the
    // closing brace both start with a newline.
    OS << "// " << Index->Name;
  }
  OS << "\n};\n\n";
}

void RegClassWriter::emitSuperClasses(const CodeGenRegisterClass& RC) const {
  OS << "static const TargetRegisterClass *const " << RC.Name << "Superclasses[] = {\n";
  // Keeps the order of `SuperClasses`; the null pointer after the loop tells readers where the
  // list ends.
  for (const CodeGenRegisterClass* Super : RC.SuperClasses)
    OS << "  &" << Super->getQualifiedName() << "RegClass,\n";
  OS << "  nullptr\n};\n\n";
}

// `@Select@` is pasted in as the whole body of the selecting function, so `AltOrderSelect` must be
// C++ statements that return the number of an order.
constexpr StringRef AllocationOrderHead = R"(
static inline unsigned @Class@AltOrderSelect(const MachineFunction &MF) {@Select@}

static ArrayRef<MCPhysReg> @Class@GetRawAllocationOrder(const MachineFunction &MF) {
)";

// Order 0 is taken from the members of the MC register class. The array is left open for the
// alternatives.
constexpr StringRef AllocationOrderChoice =
    R"(  const MCRegisterClass &MCR = @Target@MCRegisterClasses[@QualifiedClass@RegClassID];
  const ArrayRef<MCPhysReg> Order[] = {
    makeArrayRef(MCR.begin(), MCR.getNumRegs()))";

constexpr StringRef AllocationOrderTail = R"(
  };
  const unsigned Select = @Class@AltOrderSelect(MF);
  assert(Select < @NumOrders@);
  return Order[Select];
}
)";

void RegClassWriter::emitAllocationOrders(const CodeGenRegisterClass& RC) const {
  OS << fillIn(AllocationOrderHead, {{"Class", RC.Name}, {"Select", RC.AltOrderSelect}});
  // Starts at 1 because order 0 needs no array here. An empty order gets none either, as an array
  // of length zero is not valid C++.
  for (size_t I = 1; I != RC.Orders.size(); ++I)
    if (!RC.Orders[I].empty())
      OS << "  static const MCPhysReg AltOrder" << I << "[] = { "
         << join(RC.Orders[I], ", ", getQualifiedName) << " };\n";

  OS << fillIn(AllocationOrderChoice,
               {{"Target", Target}, {"QualifiedClass", RC.getQualifiedName()}});
  // An empty order still takes its place, so that later ones keep their numbers. With three orders
  // of which number 1 is empty, the array holds the members, an empty `ArrayRef` and `AltOrder2`,
  // and the assertion allows 0 to 2.
  for (size_t I = 1; I != RC.Orders.size(); ++I) {
    if (RC.Orders[I].empty())
      OS << ",\n    ArrayRef<MCPhysReg>()";
    else
      OS << ",\n    makeArrayRef(AltOrder" << I << ')';
  }
  OS << fillIn(AllocationOrderTail, {{"Class", RC.Name}, {"NumOrders", RC.Orders.size()}});
}

// `extern` is needed because a constant at namespace scope would otherwise have internal linkage.
// The fields are positional, so their order must match that of `TargetRegisterClass`.
constexpr StringRef ClassObject = R"(  extern const TargetRegisterClass @Class@RegClass = {
    &@Target@MCRegisterClasses[@Class@RegClassID],
    VTLists + @VTList@,
    @Class@SubClassMask,
    SuperRegIdxSeqs + @SuperRegIndices@,
    @LaneMask@,
    @AllocationPriority@,
    @HasDisjunctSubRegs@, /* HasDisjunctSubRegs */
    @SuperClasses@,
    @AllocationOrder@
  };

)";

void RegClassWriter::emitClassObject(const CodeGenRegisterClass& RC) const {
  const std::string& Name = RC.Name;
  // The offsets are looked up by the same lists that the constructor added. Where a class has no
  // super-classes or no order selection, a shared table or a null pointer stands in for the name
  // that `emitClasses` did not write.
  OS << fillIn(
      ClassObject,
      {{"Class", Name},
       {"Target", Target},
       {"VTList", VTLists.get(RC.VTs)},
       {"SuperRegIndices", SuperRegIdxSeqs.get(SuperRegIndices[RC.EnumValue])},
       {"LaneMask", toHexWord(RC.LaneMask)},
       {"AllocationPriority", unsigned{RC.AllocationPriority}},
       {"HasDisjunctSubRegs", RC.HasDisjunctSubRegs ? "true" : "false"},
       {"SuperClasses", RC.SuperClasses.empty() ? "NullRegClasses" : Name + "Superclasses"},
       {"AllocationOrder",
        RC.AltOrderSelect.empty() ? "nullptr" : Name + "GetRawAllocationOrder"}});
}

void emitExtraDescriptors(const CodeGenRegBank& Bank, StringRef Target, raw_ostream& OS) {
  // One bit more than there are registers, since register numbers start at 1 and serve directly as
  // bit numbers.
  BitVector Allocatable(Bank.getRegisters().size() + 1);
  // Membership in one allocatable class is enough; other classes that hold the register cannot
  // clear the bit.
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    if (RC.Allocatable)
      for (const CodeGenRegister* Reg : RC.Members)
        Allocatable.set(Reg->EnumValue);

  // The row of zeros stands for number 0, no register, and keeps the rows below in step with the
  // register numbers.
  OS << "\nstatic const TargetRegisterInfoDesc " << Target
     << "RegInfoDesc[] = { // Extra Descriptors\n"
     << "  { 0, 0 },\n";
  for (const CodeGenRegister& Reg : Bank.getRegisters())
    OS << "  { " << Reg.CostPerUse << ", " << (Allocatable.test(Reg.EnumValue) ? 1 : 0) << " },\n";
  OS << "};\n";
}

// Declares the tables whose addresses the constructor passes to `InitMCRegisterInfo`.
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

// Leaves the constructor's body open for the Dwarf mapping. The 0x is part of the text because
// `@CoveringLanes@` is filled with bare hexadecimal digits.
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

// The cast is unchecked, so the function must be given a `MachineFunction` whose subtarget uses
// this target's frame lowering.
constexpr StringRef GetFrameLowering = R"(const @Target@FrameLowering *
@Class@::getFrameLowering(const MachineFunction &MF) {
  return static_cast<const @Target@FrameLowering *>(
      MF.getSubtarget().getFrameLowering());
}

)";

} // namespace

void RegisterInfoEmitter::runTargetDesc(const DwarfRegMap& Dwarf) {
  const std::string& Name = Target.getName();
  // Built before the first line of output, so that its tables are laid out when the emitting calls
  // below use them.
  RegClassWriter Classes(Bank, Name, OS);

  emitSourceFileHeader("Target Register and Register Classes Information", OS);
  // Lives until the function returns, so everything written below, the end of the namespace
  // included, falls inside the guard.
  const GuardedSection Section(OS, "GET_REGINFO_TARGET_DESC", Style);
  OS << "namespace vorn {\n\n"
     << "extern const MCRegisterClass " << Name << "MCRegisterClasses[];\n";
  Classes.emitValueTypeLists();
  emitSubRegIndexTables();
  Classes.emitClasses();
  // This table, the class array and the sub-register index tables must precede `emitConstructor`,
  // whose initialiser list names them.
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
  // The mapping tables are definitions of their own, so they go before the constructor's head; the
  // code that uses them is written after it, inside the body.
  Dwarf.EmitRegMappingTables(DwarfRegMap::Mode::Constructor, OS);
  // Registers and sub-register indices are counted with their number 0, hence the plus 1; classes
  // and units are numbered from 0 and need none. A bank of 16 registers passes 17.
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
