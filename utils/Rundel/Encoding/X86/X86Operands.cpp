// The operand types that the X86 decoder knows, by the names of their records.

#include "Encoding/X86/X86Operands.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/StringMap.h"

#include <cassert>

namespace vorn::X86Disassembler {
namespace {

// Answers two questions about an operand from the name of its record: how it is encoded in a given
// place, and what kind of value it is. Both answers come from one table, which `findType` indexes
// by name on first use. `encodingFromString` also checks the place against the row's mask, so it
// is the one that rejects operands; `typeFromString` expects a name that is already known to be in
// the table. The operand size can override a row in either function, and the two overrides for
// `i16imm` have to agree.
constexpr unsigned maskOf(OperandPlace Place) { return 1u << static_cast<unsigned>(Place); }

constexpr unsigned Reloc = maskOf(OperandPlace::Relocation);
constexpr unsigned OpMod = maskOf(OperandPlace::OpcodeModifier);
constexpr unsigned RM = maskOf(OperandPlace::RMRegister);
constexpr unsigned RO = maskOf(OperandPlace::RORegister);
constexpr unsigned VVVV = maskOf(OperandPlace::VVVVRegister);
constexpr unsigned Mask = maskOf(OperandPlace::WritemaskRegister);
constexpr unsigned Imm = maskOf(OperandPlace::Immediate);
constexpr unsigned Mem = maskOf(OperandPlace::Memory);

/// Operand records that are decoded alike, and the places in which they may stand.
struct KnownType {
  StringRef Names; ///< Separated by blanks.
  OperandType Type;
  // A set of `maskOf` bits, one for each place. `GR8` has OpMod, RM and RO, which are 2, 4 and 8,
  // so its mask is 14 and a test for `VVVVRegister` (16) fails.
  unsigned Places;
  /// The encoding in the opcode or after it. The other places each imply their own.
  OperandEncoding OwnEncoding = ENCODING_NONE;
};

// A row that allows Reloc, OpMod or Imm must give its own encoding. `encodingFromString` returns
// that field for these three places, and if it were left out the answer would be `ENCODING_NONE`,
// which passes for a valid encoding. One row has one such field, so places that need different
// encodings there cannot share a row.
constexpr KnownType KnownTypes[] = {
    {"brtarget8", TYPE_REL8, Reloc, ENCODING_IB},
    {"i16imm_pcrel", TYPE_REL16, Reloc, ENCODING_IW},
    {"i32imm_pcrel", TYPE_REL32, Reloc, ENCODING_ID},
    {"i64i32imm_pcrel", TYPE_REL64, Reloc, ENCODING_ID},
    {"brtarget16 brtarget32", TYPE_RELv, Reloc, ENCODING_Iv},
    {"GR16", TYPE_R16, OpMod | RM | RO, ENCODING_Rv},
    {"GR32", TYPE_R32, OpMod | RM | RO | VVVV, ENCODING_Rv},
    {"GR8", TYPE_R8, OpMod | RM | RO, ENCODING_RB},
    {"GR32orGR64", TYPE_R32, RM | RO},
    {"GR64", TYPE_R64, OpMod | RM | RO | VVVV, ENCODING_RO},
    {"GR32_NOAX", TYPE_Rv, OpMod, ENCODING_Rv},
    {"i8imm", TYPE_IMM8, Reloc | Imm, ENCODING_IB},
    {"i16imm", TYPE_IMM16, Reloc | Imm, ENCODING_IW},
    {"i32i8imm", TYPE_IMM32, Reloc | Imm, ENCODING_IB},
    {"AVX512RC", TYPE_IMM32, Imm, ENCODING_IB},
    {"i64i32imm", TYPE_IMM64, Reloc | Imm, ENCODING_ID},
    {"i64i8imm", TYPE_IMM64, Reloc | Imm, ENCODING_IB},
    {"i16i8imm", TYPE_IMMv, Reloc | Imm, ENCODING_IB},
    {"i32imm", TYPE_IMMv, Reloc | Imm, ENCODING_Iv},
    {"i64imm", TYPE_IMMv, Reloc, ENCODING_IO},
    {"SSECC XOPCC", TYPE_IMM3, Imm, ENCODING_IB},
    {"AVXCC", TYPE_IMM5, Imm, ENCODING_IB},
    {"AVX512ICC", TYPE_AVX512ICC, Imm, ENCODING_IB},
    {"i32u8imm u8imm", TYPE_UIMM8, Reloc | Imm, ENCODING_IB},
    {"anymem", TYPE_M, Mem},
    {"i8mem", TYPE_M8, Mem},
    {"i16mem i32mem i64mem", TYPE_Mv, Mem},
    {"vx64mem vx64xmem", TYPE_M64, Mem},
    {"lea64_32mem lea64mem", TYPE_LEA, Mem},
    {"f128mem i128mem vx128mem vx128xmem vy128mem vy128xmem", TYPE_M128, Mem},
    {"f256mem i256mem vx256mem vx256xmem vy256mem vy256xmem", TYPE_M256, Mem},
    {"f512mem i512mem opaque512mem vy512mem vz512mem", TYPE_M512, Mem},
    {"opaque32mem", TYPE_M1616, Mem},
    {"opaque48mem", TYPE_M1632, Mem},
    {"opaque80mem", TYPE_M1664, Mem},
    {"f32mem ssmem", TYPE_M32FP, Mem},
    {"f64mem sdmem", TYPE_M64FP, Mem},
    {"f80mem", TYPE_M80FP, Mem},
    {"srcidx8", TYPE_SRCIDX8, Reloc, ENCODING_SI},
    {"srcidx16", TYPE_SRCIDX16, Reloc, ENCODING_SI},
    {"srcidx32", TYPE_SRCIDX32, Reloc, ENCODING_SI},
    {"srcidx64", TYPE_SRCIDX64, Reloc, ENCODING_SI},
    {"dstidx8", TYPE_DSTIDX8, Reloc, ENCODING_DI},
    {"dstidx16", TYPE_DSTIDX16, Reloc, ENCODING_DI},
    {"dstidx32", TYPE_DSTIDX32, Reloc, ENCODING_DI},
    {"dstidx64", TYPE_DSTIDX64, Reloc, ENCODING_DI},
    {"offset16_8 offset32_8 offset64_8", TYPE_MOFFS8, Reloc, ENCODING_Ia},
    {"offset16_16 offset32_16 offset64_16", TYPE_MOFFS16, Reloc, ENCODING_Ia},
    {"offset16_32 offset32_32 offset64_32", TYPE_MOFFS32, Reloc, ENCODING_Ia},
    {"offset32_64 offset64_64", TYPE_MOFFS64, Reloc, ENCODING_Ia},
    {"RST", TYPE_ST, RM},
    {"VR64", TYPE_MM64, RM | RO},
    {"FR32 FR32X", TYPE_XMM32, RM | RO | VVVV | Imm, ENCODING_IB},
    {"FR64 FR64X", TYPE_XMM64, RM | RO | VVVV | Imm, ENCODING_IB},
    {"FR128 VR128 VR128X", TYPE_XMM128, RM | RO | VVVV | Imm, ENCODING_IB},
    {"VR256 VR256X", TYPE_XMM256, RM | RO | VVVV | Imm, ENCODING_IB},
    {"VR512", TYPE_XMM512, RM | RO | VVVV | Imm, ENCODING_IB},
    {"VK1", TYPE_VK1, RM | RO | VVVV},
    {"VK2", TYPE_VK2, RM | RO | VVVV},
    {"VK4", TYPE_VK4, RM | RO | VVVV},
    {"VK8", TYPE_VK8, RM | RO | VVVV},
    {"VK16", TYPE_VK16, RM | RO | VVVV},
    {"VK32", TYPE_VK32, RM | RO | VVVV},
    {"VK64", TYPE_VK64, RM | RO | VVVV},
    {"VK1WM", TYPE_VK1, RO | Mask},
    {"VK2WM", TYPE_VK2, RO | Mask},
    {"VK4WM", TYPE_VK4, RO | Mask},
    {"VK8WM", TYPE_VK8, RO | Mask},
    {"VK16WM", TYPE_VK16, RO | Mask},
    {"VK32WM", TYPE_VK32, RO | Mask},
    {"VK64WM", TYPE_VK64, RO | Mask},
    {"SEGMENT_REG", TYPE_SEGMENTREG, RO},
    {"DEBUG_REG", TYPE_DEBUGREG, RO},
    {"CONTROL_REG", TYPE_CONTROLREG, RO},
    {"BNDR", TYPE_BNDR, RM | RO},
};

// Returns null for a name that no row lists. The map is built in the first call and points into
// `KnownTypes`, which lives as long as the program.
const KnownType* findType(StringRef Name) {
  static const StringMap<const KnownType*> ByName = [] {
    StringMap<const KnownType*> Map;
    for (const KnownType& Known : KnownTypes) {
      SmallVector<StringRef, 8> Names;
      SplitString(Known.Names, Names);
      // Each name of a row becomes a key of its own: "i16mem i32mem i64mem" gives three keys that
      // lead to the same `TYPE_Mv` row. A name must stand in one row only, as a later row would
      // replace the earlier one without notice.
      for (const StringRef Each : Names)
        Map[Each] = &Known;
    }
    return Map;
  }();
  return ByName.lookup(Name);
}

} // namespace

// The strings and the enumerators expand from the same list, so an encoding added there gets its
// name at the right index. `ENCODING_REG` is 1 and finds the second string.
StringRef getName(OperandEncoding Encoding) {
#define X(Name) "ENCODING_" #Name,
  static constexpr StringRef Names[] = {VORN_X86_ENCODINGS(X)};
#undef X
  return Names[Encoding];
}

StringRef getName(OperandType Type) {
#define X(Name) "TYPE_" #Name,
  static constexpr StringRef Names[] = {VORN_X86_TYPES(X)};
#undef X
  return Names[Type];
}

// Unlike the two lists above, this one is kept in step with `OperandPlace` by hand: a place
// inserted in the enum needs its text at the same position here.
StringRef getName(OperandPlace Place) {
  static constexpr StringRef Names[] = {
      "relocation",        "opcode modifier", "R/M register", "reg/opcode register",
      "VEX.vvvv register", "mask register",   "immediate",    "memory",
  };
  return Names[static_cast<unsigned>(Place)];
}

std::optional<OperandEncoding> encodingFromString(OperandPlace Place, StringRef TypeName,
                                                  uint8_t OpSize) {
  const KnownType* Known = findType(TypeName);
  // An unknown name and a known type in a place it may not take give the same empty result.
  // `GR32_NOAX`, for one, is found but has only the OpMod bit, so asking for it in `RMRegister`
  // yields nothing.
  if (!Known || !(Known->Places & maskOf(Place)))
    return std::nullopt;
  switch (Place) {
    case OperandPlace::RMRegister:
    case OperandPlace::Memory:
      // `RST` is the one row of `TYPE_ST`. Its register is in the r/m field too, but it gets an
      // encoding of its own.
      return Known->Type == TYPE_ST ? ENCODING_FP : ENCODING_RM;
    case OperandPlace::RORegister:
      return ENCODING_REG;
    case OperandPlace::VVVVRegister:
      return ENCODING_VVVV;
    case OperandPlace::WritemaskRegister:
      return ENCODING_WRITEMASK;
    default:
      // Relocations, opcode registers and immediates end here. With `OpSize16`, `i16imm` has the
      // instruction's own operand size, so it becomes `ENCODING_Iv` instead of `ENCODING_IW`, to
      // go with the `TYPE_IMMv` that `typeFromString` returns for it.
      return OpSize == OpSize16 && Known->Type == TYPE_IMM16 ? ENCODING_Iv : Known->OwnEncoding;
  }
}

// The special cases must come before the lookup, since the table also has rows for these names,
// with the fixed sizes. `GR32` under `OpSize32` is `TYPE_Rv`, but with REX.W, or under another
// operand size, it stays `TYPE_R32`.
OperandType typeFromString(StringRef TypeName, bool HasREX_WPrefix, uint8_t OpSize) {
  // An operand of the instruction's own size follows the operand-size prefix.
  if (OpSize == OpSize32 && TypeName == "GR32" && !HasREX_WPrefix)
    return TYPE_Rv;
  if (OpSize == OpSize16 && TypeName == "GR16")
    return TYPE_Rv;
  if (OpSize == OpSize16 && TypeName == "i16imm")
    return TYPE_IMMv;
  const KnownType* Known = findType(TypeName);
  // `handleOperand` meets this condition by calling `encodingFromString` first, which fails for a
  // name that is not in the table.
  assert(Known && "Unhandled type string");
  return Known->Type;
}

} // namespace vorn::X86Disassembler
