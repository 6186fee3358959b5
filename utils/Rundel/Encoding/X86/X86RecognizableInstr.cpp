// From the form and the flags of an X86 instruction to its context, its operands and its slots.

#include "Encoding/X86/X86RecognizableInstr.h"

#include "Encoding/InstBits.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Error.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace vorn::X86Disassembler {
namespace {

// Turns one X86 instruction record into a decoder specifier and the table slots that lead to it.
// `processInstr` builds a short-lived `RecognizableInstr`, whose constructor reads the record's
// fields; `emitInstructionSpecifier` then derives the context and describes the operands, and
// `emitDecodePath` enters the opcodes. The form steers most of this: it selects the operand
// layout, the ModRM filter and the number of opcodes. Operands are consumed in order through an
// `OperandWalk`, which both loops over the layout share. Contradictory fields end in `fail`, which
// does not return.
enum PrefixKind { PrefixNone = 1, PrefixOpSize, PrefixXS, PrefixXD };
enum EncodingKind { VEX = 1, XOP, EVEX };
enum AddressSizeKind { AdSize16 = 1, AdSize32, AdSize64 };

/// The values of "FormBits". An MRM form has a ModRM byte.
enum FormKind {
  PseudoFrm,
  RawFrm,
  AddRegFrm, ///< A register is added to the opcode.
  MRMDestRegFrm,
  MRMDestMemFrm,
  MRMSrcRegFrm,
  MRMSrcMemFrm,
  RawFrmOffset,
  RawFrmSrcIndex,
  RawFrmDstIndex,
  RawFrmBothIndices,
  RawFrmImm8,
  RawFrmImm16,
  MRMXr = 14,  ///< A register in r/m; the reg field is ignored.
  MRMXm,       ///< Memory in r/m; the reg field is ignored.
  // `MRM0r` and `MRM0m` must stay multiples of 8, because `getFilter` takes the reg field from
  // `Form % 8`.
  MRM0r,       ///< The first of eight with a register in r/m and a fixed reg field.
  MRM0m = 24,  ///< The same with memory.
  MRM_C0 = 32, ///< The first of 64 with a fixed ModRM byte.
  MRM_F8 = 88,
  MRM_FF = 95,
};

/// The values of a field of three bits: the reg field, or the register in an opcode.
constexpr unsigned NumRegisterCodes = 8;

/// The fixed ModRM bytes that no form stands for.
constexpr uint8_t UnusedModRMs[] = {0xC5, 0xC6, 0xC7, 0xCC, 0xCD, 0xCE, 0xD2, 0xD3, 0xE6, 0xE7};

bool hasFixedModRM(unsigned Form) { return Form >= MRM_C0 && Form <= MRM_FF; }
// Form 88 gives 0xC0 + (88 - 32) = 0xF8. The form must have passed `hasFixedModRM`.
uint8_t getFixedModRM(unsigned Form) { return FirstRegisterModRM + (Form - MRM_C0); }
bool hasFixedRegField(unsigned Form) { return Form >= MRM0r && Form < MRM_C0; }

/// The form that has the same operands, among those that do not fix the reg field.
unsigned withoutRegField(unsigned Form) {
  // Form 18, a register form with reg field 2, becomes `MRMXr`, and form 26, its memory
  // counterpart, becomes `MRMXm`. The switch over the layouts thus needs no case for each of the
  // 16 forms.
  if (!hasFixedRegField(Form))
    return Form;
  return Form < MRM0m ? MRMXr : MRMXm;
}

/// Set, beside `ATTR_OPSIZE`, when the prefix gives the operand size rather than extends the
/// opcode.
constexpr unsigned Is16Bit = ATTR_max;

/// The order of precedence is not that in which the decoder weighs the prefixes it sees.
constexpr ContextRule LegacyRules[] = {
    {ATTR_64BIT | ATTR_REXW | ATTR_OPSIZE, IC_64BIT_REXW_OPSIZE},
    {ATTR_64BIT | ATTR_REXW | ATTR_ADSIZE, IC_64BIT_REXW_ADSIZE},
    {ATTR_64BIT | Is16Bit | ATTR_XD, IC_64BIT_XD_OPSIZE},
    {ATTR_64BIT | Is16Bit | ATTR_XS, IC_64BIT_XS_OPSIZE},
    {ATTR_64BIT | Is16Bit | ATTR_ADSIZE, IC_64BIT_OPSIZE_ADSIZE},
    {ATTR_64BIT | ATTR_OPSIZE, IC_64BIT_OPSIZE},
    {ATTR_64BIT | ATTR_ADSIZE, IC_64BIT_ADSIZE},
    {ATTR_64BIT | ATTR_REXW | ATTR_XS, IC_64BIT_REXW_XS},
    {ATTR_64BIT | ATTR_REXW | ATTR_XD, IC_64BIT_REXW_XD},
    {ATTR_64BIT | ATTR_XS, IC_64BIT_XS},
    {ATTR_64BIT | ATTR_XD, IC_64BIT_XD},
    {ATTR_64BIT | ATTR_REXW, IC_64BIT_REXW},
    {ATTR_64BIT, IC_64BIT},
    {Is16Bit | ATTR_XD, IC_XD_OPSIZE},
    {Is16Bit | ATTR_XS, IC_XS_OPSIZE},
    {Is16Bit | ATTR_ADSIZE, IC_OPSIZE_ADSIZE},
    {ATTR_OPSIZE, IC_OPSIZE},
    {ATTR_ADSIZE, IC_ADSIZE},
    {ATTR_XD, IC_XD},
    {ATTR_XS, IC_XS},
    {0, IC},
};

/// 16, 32 or 64; 0 for an instruction that takes addresses of any size.
unsigned getAddressBits(unsigned AdSize) {
  // `AdSize32` is 2, so 16 is shifted left once and gives 32.
  return AdSize >= AdSize16 && AdSize <= AdSize64 ? 16 << (AdSize - AdSize16) : 0;
}

unsigned when(bool Condition, unsigned Attributes) { return Condition ? Attributes : 0; }

unsigned getPrefixAttribute(unsigned Prefix) {
  // `PrefixNone` adds no attribute, and neither does a value outside the enum; `getVectorContext`
  // checks the range itself where it matters.
  return when(Prefix == PrefixOpSize, ATTR_OPSIZE) | when(Prefix == PrefixXS, ATTR_XS) |
         when(Prefix == PrefixXD, ATTR_XD);
}

/// A place of a form, and whether the instruction's flags give it an operand.
struct FlaggedPlace {
  // Not explicit, so that a layout can list a bare `OperandPlace`, which then counts as used.
  FlaggedPlace(OperandPlace Place, bool IsUsed = true) : Place(Place), IsUsed(IsUsed) {}

  OperandPlace Place;
  bool IsUsed;
};

} // namespace

struct RecognizableInstr::OperandLayout {
  // Both limits count physical operands, so a tied pair counts once. A layout that leaves them out
  // accepts any number up to `X86_MAX_OPERANDS`.
  unsigned MinOperands = 0;
  unsigned MaxOperands = X86_MAX_OPERANDS;
  // Places that are used must each find an operand; unused ones are passed over without taking
  // one.
  SmallVector<FlaggedPlace, 6> Required = {};
  SmallVector<FlaggedPlace, 3> Optional = {}; ///< Filled in order while operands are left.
};

// Instructions for the assembly parser only are left before a specifier is requested. Any other
// instruction requests one, even if it then stays unfilled because the record is no `X86Inst` or
// is not recognised.
void RecognizableInstr::processInstr(DisassemblerTables& Tables, const CodeGenInstruction& Inst,
                                     InstrUID UID) {
  if (Inst.TheDef->getValueAsBit("isAsmParserOnly"))
    return;
  InstructionSpecifier& Specifier = Tables.getSpecifier(UID);
  if (!Inst.TheDef->isSubClassOf("X86Inst"))
    return;
  // Constructed only after the class check, since the constructor reads fields that belong to X86
  // records.
  if (const RecognizableInstr Instr(Inst); Instr.isRecognised()) {
    // Must run before the decode path is entered: it rejects forms without a layout, which
    // `getFilter` would otherwise treat as having no ModRM byte.
    Instr.emitInstructionSpecifier(Specifier);
    Instr.emitDecodePath(Tables, UID);
  }
}

// The default initializers of the fields read through `Rec`, so `Rec` has to be declared ahead of
// them in the class. `readMode` runs in the body, after the defaults of the two mode flags are in
// place.
RecognizableInstr::RecognizableInstr(const CodeGenInstruction& Inst)
    : Rec(Inst.TheDef), Operands(Inst.Operands) {
  readMode();
}

uint8_t RecognizableInstr::readByte(StringRef FieldName) const {
  const BitsInit* Bits = Rec->getValueAsBitsInit(FieldName);
  // The limit applies to the declared width, so a wider field is refused even if its value would
  // fit.
  if (Bits->getNumBits() > CHAR_BIT)
    fail("Field is too large for uint8_t!");
  return getFixedOnes(Bits);
}

void RecognizableInstr::readMode() {
  // The first predicate that names a mode decides, and the return keeps later ones from
  // overwriting the flags. Without such a predicate both stay false and the instruction belongs to
  // both modes.
  for (const Record* Predicate : Rec->getValueAsListOfDefs("Predicates")) {
    const StringRef Name = Predicate->getName();
    Is32BitOnly = Name.contains("Not64Bit") || Name.contains("In32Bit");
    Is64BitOnly = !Is32BitOnly && Name.contains("In64Bit");
    if (Is32BitOnly || Is64BitOnly)
      return;
  }
}

bool RecognizableInstr::isRecognised() const {
  return Form != PseudoFrm && (!IsCodeGenOnly || ForceDisassemble) &&
         Rec->getName() != "VMASKMOVDQU64";
}

InstructionContext RecognizableInstr::insnContext() const {
  return Encoding == VEX || Encoding == XOP || Encoding == EVEX ? getVectorContext()
                                                                : getLegacyContext();
}

InstructionContext RecognizableInstr::getLegacyContext() const {
  // REX.W and 64-bit addresses exist only in 64-bit mode, so either implies it even if no
  // predicate says so.
  const bool Is64Bit = Is64BitOnly || HasREX_WPrefix || AdSize == AdSize64;
  // The address-size prefix selects the size that is not the default. In a 64-bit context it
  // stands for 32-bit addresses, and elsewhere for 16-bit ones. An `AdSize32` instruction outside
  // a 64-bit context therefore gets no `ATTR_ADSIZE` here; its address size still reaches the
  // tables through the limits in `emitDecodePath`.
  return applyRules(LegacyRules, when(Is64Bit, ATTR_64BIT) | when(HasREX_WPrefix, ATTR_REXW) |
                                     when(OpSize == OpSize16, ATTR_OPSIZE | Is16Bit) |
                                     when(AdSize == (Is64Bit ? AdSize32 : AdSize16), ATTR_ADSIZE) |
                                     getPrefixAttribute(OpPrefix));
}

InstructionContext RecognizableInstr::getVectorContext() const {
  // The two flags stand for different vector lengths, 256 and 512 bits, so an instruction can have
  // only one.
  if (Encoding == EVEX && HasVEX_L && HasEVEX_L2) {
    errs() << "Don't support VEX.L if EVEX_L2 is enabled: " << Rec->getName() << '\n';
    fail("Don't support VEX.L if EVEX_L2 is enabled");
  }
  // VEX and XOP instructions must state a prefix kind, if only `PrefixNone`, which is 1; a field
  // left at 0 is an error. EVEX instructions are held to this only if they set W, L or L2.
  const bool NeedsPrefix = Encoding != EVEX || HasVEX_WPrefix || HasVEX_L || HasEVEX_L2;
  if (NeedsPrefix && (OpPrefix < PrefixNone || OpPrefix > PrefixXD)) {
    errs() << "Instruction does not use a prefix: " << Rec->getName() << '\n';
    fail("Invalid prefix");
  }

  // `ATTR_REXW` also stands for the W bit of the vector prefixes. XOP gets the same attributes as
  // VEX below, so the context does not tell the two apart.
  const unsigned Shared = getPrefixAttribute(OpPrefix) | when(HasVEX_WPrefix, ATTR_REXW);
  if (Encoding != EVEX)
    return getContextOfAttributes(Shared | ATTR_VEX | when(HasVEX_L, ATTR_VEXL));
  return getContextOfAttributes(Shared | ATTR_EVEX | when(HasVEX_L, ATTR_EVEXL) |
                                when(HasEVEX_L2, ATTR_EVEXL2) | when(HasEVEX_K, ATTR_EVEXK) |
                                when(HasEVEX_Z, ATTR_EVEXKZ) | when(HasEVEX_B, ATTR_EVEXB));
}

void RecognizableInstr::emitInstructionSpecifier(InstructionSpecifier& Specifier) const {
  Specifier.Name = Rec->getName();
  Specifier.Context = insnContext();

  OperandWalk Walk = startOperandWalk();
  const OperandLayout Layout = getOperandLayout();
  const auto CheckCount = [&](bool IsRight) {
    if (!IsRight)
      fail("wrong number of operands for form " + Twine(Form));
  };
  // Checked before any operand is taken, while the count is still complete. For `MRMSrcRegFrm`
  // with `HasVEX_4V` and no mask, `Extra` is 1 and 3 to 5 operands are allowed. With 3, the reg,
  // vvvv and r/m places use them all and nothing is left for the optional immediates.
  CheckCount(Walk.NumPhysicalLeft >= Layout.MinOperands &&
             Walk.NumPhysicalLeft <= Layout.MaxOperands);
  for (const auto& [Place, IsUsed] : Layout.Required) {
    if (IsUsed) {
      // Needed for layouts without a minimum, such as `RawFrmBothIndices`. It also keeps
      // `handleOperand` from searching past the last operand.
      CheckCount(Walk.NumPhysicalLeft != 0);
      handleOperand(Place, Walk, Specifier);
    }
  }
  for (const auto& [Place, IsUsed] : Layout.Optional)
    if (IsUsed && Walk.NumPhysicalLeft != 0)
      handleOperand(Place, Walk, Specifier);
}

// For three operands of which operand 1 is tied to operand 0, the mapping becomes {1, 1, 2} and
// two physical operands are left. Operand 0 then repeats operand 1, and the other two map to
// themselves.
RecognizableInstr::OperandWalk RecognizableInstr::startOperandWalk() const {
  // `Mapping` has a fixed size, so this check must come before the loop that fills it.
  if (Operands.size() > X86_MAX_OPERANDS)
    fail("X86_MAX_OPERANDS is not large enough");
  OperandWalk Walk;
  for (unsigned Index = 0; Index != Operands.size(); ++Index) {
    Walk.Mapping[Index] = Index;
    const auto& Constraints = Operands[Index].Constraints;
    if (Constraints.empty() || !Constraints.front().isTied()) {
      ++Walk.NumPhysicalLeft;
      continue;
    }
    // The constraint names an entry of the operand list, which may span several operands; the
    // first of the pair returned here is used as the index into `Mapping`.
    const unsigned Earlier =
        Operands.getSubOperandNumber(Constraints.front().getTiedOperand()).first;
    Walk.Mapping[Earlier] = Index;
  }
  return Walk;
}

RecognizableInstr::OperandLayout RecognizableInstr::getOperandLayout() const {
  using enum OperandPlace;
  const FlaggedPlace Mask(WritemaskRegister, HasEVEX_K);
  const FlaggedPlace VVVV(VVVVRegister, HasVEX_4V);
  // The two vvvv flags differ only in where the operand stands, so together they add one operand
  // at most.
  const unsigned Extra = (HasVEX_4V || HasVEX_4VOp3) + HasEVEX_K;
  const OperandPlace RM = Form == MRMDestMemFrm || Form == MRMSrcMemFrm ? Memory : RMRegister;

  switch (withoutRegField(Form)) {
    case RawFrm:
      return {0, 1, {}, {Relocation}};
    case AddRegFrm:
      return {1, 2, {OpcodeModifier}, {Relocation}};
    case MRMDestRegFrm:
    case MRMDestMemFrm:
      return {2 + Extra, 3 + Extra, {RM, Mask, VVVV, RORegister}, {Immediate}};
    case MRMSrcRegFrm:
    case MRMSrcMemFrm:
      // The places follow the operand order of the record. `HasMemOp4Prefix` moves the register
      // carried in the immediate ahead of r/m and switches off the first optional immediate in
      // exchange. `HasVEX_4VOp3` puts the vvvv register after r/m instead of before it.
      return {
          2 + Extra,
          4 + Extra,
          {RORegister, Mask, VVVV, {Immediate, HasMemOp4Prefix}, RM, {VVVVRegister, HasVEX_4VOp3}},
          {{Immediate, !HasMemOp4Prefix}, Immediate, {Immediate, Form == MRMSrcRegFrm}}};
    case RawFrmOffset:
    case RawFrmSrcIndex:
    case RawFrmDstIndex:
      // No minimum is set, so a missing operand is caught by the loop over the required places.
      return {.Required = {Relocation}};
    case RawFrmBothIndices:
      return {.Required = {Relocation, Relocation}};
    case RawFrmImm8:
      return {2, 2, {Immediate, Immediate}};
    case RawFrmImm16:
      return {.Required = {Immediate, Immediate}};
    case MRMXr:
      // The register in r/m is optional here, so the minimum is `Extra` alone; the memory forms
      // below require theirs.
      return {Extra, 3 + Extra, {VVVV, Mask}, {RMRegister, Relocation, Immediate}};
    case MRMXm:
      return {1 + Extra, 2 + Extra, {VVVV, Mask, Memory}, {Relocation}};
    case MRM_F8: // With two opcodes, these abort and begin a transaction.
      if (Opcode == 0xC6 || Opcode == 0xC7)
        return {1, 1, {Opcode == 0xC6 ? Immediate : Relocation}};
      return {};
    default:
      // Reached by the forms with a fixed ModRM byte and by values without a meaning. Form 37
      // stands for 0xC5, which is in the unused list, and fails. The forms that pass describe no
      // operands.
      if (!hasFixedModRM(Form) || std::ranges::count(UnusedModRMs, getFixedModRM(Form)))
        fail("Unhandled form");
      return {};
  }
}

void RecognizableInstr::handleOperand(OperandPlace Place, OperandWalk& Walk,
                                      InstructionSpecifier& Specifier) const {
  // Fills in the earlier halves of tied pairs until it meets an operand that maps to itself. That
  // operand exists only while `NumPhysicalLeft` is not zero, which callers must check. With the
  // mapping {1, 1, 2}, the first call writes `TYPE_DUP1` to operand 0, describes operand 1 and
  // leaves `Next` at 2.
  for (; Walk.Mapping[Walk.Next] != Walk.Next; ++Walk.Next) {
    const unsigned Type = TYPE_DUP0 + Walk.Mapping[Walk.Next];
    // The enum goes on with `TYPE_M512` after `TYPE_DUP4`, so a larger number would silently turn
    // into an unrelated type.
    if (Type > TYPE_DUP4)
      fail("tied operand number is too large");
    Specifier.Operands[Walk.Next] = {ENCODING_DUP, OperandType(Type)};
  }

  const std::string& TypeName = Operands[Walk.Next].OperandRec->getName();
  const std::optional<OperandEncoding> Found = encodingFromString(Place, TypeName, OpSize);
  if (!Found) {
    const std::string Message = ("Unhandled " + getName(Place) + " encoding " + TypeName).str();
    errs() << Message << '\n';
    fail(Message);
  }
  // For a tied pair this is the later operand, so its record supplies the type. Moving `Next` on
  // makes the following call start behind it.
  Specifier.Operands[Walk.Next++] = {adjustOperandEncoding(*Found),
                                     typeFromString(TypeName, HasREX_WPrefix, OpSize)};
  --Walk.NumPhysicalLeft;
}

OperandEncoding RecognizableInstr::adjustOperandEncoding(OperandEncoding Unscaled) const {
  if (Unscaled != ENCODING_RM || CD8_Scale == 0)
    return Unscaled;
  // The scaled forms follow `ENCODING_RM` in powers of two. A scale of 8 has a bit width of 4 and
  // gives `ENCODING_RM` + 3, which is `ENCODING_RM_CD8`; a scale of 1 leaves the encoding as it
  // is. A scale of 128 would run into `ENCODING_VVVV` and is refused.
  const unsigned Scaled = ENCODING_RM + std::bit_width(CD8_Scale) - 1;
  if (Scaled > ENCODING_RM_CD64)
    fail("CD8_Scale is too large");
  return OperandEncoding(Scaled);
}

void RecognizableInstr::emitDecodePath(DisassemblerTables& Tables, InstrUID UID) const {
  // `OpMap` comes straight from the record, so it is checked before the cast to `OpcodeType`.
  if (OpMap >= NumOpcodeTypes)
    fail("Invalid map!");
  // The register takes the low three bits of the opcode, so such an instruction fills eight slots:
  // 0x50 covers 0x50 to 0x57. A base of 0x52 has one of these bits set and is an error.
  const unsigned NumOpcodes = Form == AddRegFrm ? NumRegisterCodes : 1;
  if (Opcode % NumOpcodes != 0)
    fail("ADDREG_FRM opcode not aligned");

  const std::unique_ptr<ModRMFilter> Filter = getFilter();
  const ContextLimits Limits = {Is32BitOnly, IgnoresVEX_L, getAddressBits(AdSize)};
  for (unsigned Offset = 0; Offset != NumOpcodes; ++Offset)
    Tables.setTableFields(OpcodeType(OpMap), Opcode + Offset, *Filter, UID, Limits);
}

std::unique_ptr<ModRMFilter> RecognizableInstr::getFilter() const {
  if (hasFixedModRM(Form))
    return std::make_unique<ExactFilter>(getFixedModRM(Form));
  // Form 26 is not below `MRM0m`, so it selects memory, and 26 % 8 gives 2 for the reg field.
  if (hasFixedRegField(Form))
    return std::make_unique<ExtendedFilter>(Form < MRM0m, Form % NumRegisterCodes);
  if (Form == MRMDestRegFrm || Form == MRMSrcRegFrm || Form == MRMXr)
    return std::make_unique<ModFilter>(true);
  if (Form == MRMDestMemFrm || Form == MRMSrcMemFrm || Form == MRMXm)
    return std::make_unique<ModFilter>(false);
  // The forms left over have no ModRM byte, so the byte must not affect whether they match.
  return std::make_unique<DumbFilter>();
}

void RecognizableInstr::fail(const Twine& Message) const { PrintFatalError(Rec, Message); }

} // namespace vorn::X86Disassembler
