// Where the X86 decoder finds an operand and what kind of value it is. Both follow from the name of
// the operand's record and from its place in the instruction.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <compare>
#include <cstdint>
#include <optional>

namespace vorn::X86Disassembler {

// clang-format off
#define VORN_X86_ENCODINGS(X)                                                                     \
  X(NONE) X(REG) X(RM) X(RM_CD2) X(RM_CD4) X(RM_CD8) X(RM_CD16) X(RM_CD32) X(RM_CD64) X(VVVV)     \
  X(WRITEMASK) X(IB) X(IW) X(ID) X(IO) X(RB) X(RW) X(RD) X(RO) X(FP) X(Iv) X(Ia) X(Rv) X(DUP)     \
  X(SI) X(DI)

#define VORN_X86_TYPES(X)                                                                         \
  X(NONE) X(REL8) X(REL16) X(REL32) X(REL64) X(PTR1616) X(PTR1632) X(PTR1664) X(R8) X(R16)        \
  X(R32) X(R64) X(IMM8) X(IMM16) X(IMM32) X(IMM64) X(IMM3) X(IMM5) X(AVX512ICC) X(UIMM8) X(RM8)   \
  X(RM16) X(RM32) X(RM64) X(M) X(M8) X(M16) X(M32) X(M64) X(LEA) X(M128) X(M256) X(M1616)         \
  X(M1632) X(M1664) X(SRCIDX8) X(SRCIDX16) X(SRCIDX32) X(SRCIDX64) X(DSTIDX8) X(DSTIDX16)         \
  X(DSTIDX32) X(DSTIDX64) X(MOFFS8) X(MOFFS16) X(MOFFS32) X(MOFFS64) X(M32FP) X(M64FP) X(M80FP)   \
  X(ST) X(MM64) X(XMM32) X(XMM64) X(XMM128) X(XMM256) X(XMM512) X(VK1) X(VK2) X(VK4) X(VK8)       \
  X(VK16) X(VK32) X(VK64) X(SEGMENTREG) X(DEBUGREG) X(CONTROLREG) X(BNDR) X(Mv) X(Rv) X(IMMv)     \
  X(RELv) X(DUP0) X(DUP1) X(DUP2) X(DUP3) X(DUP4) X(M512)
// clang-format on

/// `ENCODING_RM` is followed by its forms with a displacement scaled by 2, 4, ... 64.
enum OperandEncoding : uint8_t {
#define X(Name) ENCODING_##Name,
  VORN_X86_ENCODINGS(X)
#undef X
};

/// `TYPE_DUP0` + N repeats operand N.
enum OperandType : uint8_t {
#define X(Name) TYPE_##Name,
  VORN_X86_TYPES(X)
#undef X
};

StringRef getName(OperandEncoding Encoding);
StringRef getName(OperandType Type);

/// Where one operand is, and what it is.
struct OperandSpecifier {
  OperandEncoding Encoding = ENCODING_NONE;
  OperandType Type = TYPE_NONE;

  auto operator<=>(const OperandSpecifier&) const = default;
};

/// The parts of an instruction that can hold an operand.
enum class OperandPlace : uint8_t {
  Relocation,     ///< An immediate, a branch target, an offset or an implied string index.
  OpcodeModifier, ///< A register added to the opcode.
  RMRegister,     ///< A register in the r/m field of the ModRM byte.
  RORegister,     ///< A register in its reg field.
  VVVVRegister,   ///< A register in a VEX or EVEX prefix.
  WritemaskRegister,
  Immediate, ///< An immediate, or a register carried in one.
  Memory,
};

/// The place as error messages name it.
StringRef getName(OperandPlace Place);

/// The values of "OpSizeBits" that matter; any other is a fixed size.
enum OperandSize : uint8_t { OpSize16 = 1, OpSize32 = 2 };

/// How an operand of that type is encoded in that place; nothing if it cannot be there.
std::optional<OperandEncoding> encodingFromString(OperandPlace Place, StringRef TypeName,
                                                  uint8_t OpSize);

/// The kind of value of an operand type, which must have an encoding in some place.
OperandType typeFromString(StringRef TypeName, bool HasREX_WPrefix, uint8_t OpSize);

} // namespace vorn::X86Disassembler
