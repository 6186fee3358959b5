// The decoding contexts of X86: the combinations of mode and prefixes that have tables of their
// own.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallVector.h"

#include <cstdint>
#include <string>

namespace vorn::X86Disassembler {

/// The contexts of legacy encodings, each with its rank.
// clang-format off
#define VORN_X86_LEGACY_CONTEXTS(X)                                                               \
  X(IC, 0) X(IC_64BIT, 1) X(IC_OPSIZE, 3) X(IC_ADSIZE, 3) X(IC_OPSIZE_ADSIZE, 4) X(IC_XD, 2)      \
  X(IC_XS, 2) X(IC_XD_OPSIZE, 3) X(IC_XS_OPSIZE, 3) X(IC_64BIT_REXW, 5)                           \
  X(IC_64BIT_REXW_ADSIZE, 6) X(IC_64BIT_OPSIZE, 3) X(IC_64BIT_ADSIZE, 3)                          \
  X(IC_64BIT_OPSIZE_ADSIZE, 4) X(IC_64BIT_XD, 6) X(IC_64BIT_XS, 6) X(IC_64BIT_XD_OPSIZE, 3)       \
  X(IC_64BIT_XS_OPSIZE, 3) X(IC_64BIT_REXW_XS, 7) X(IC_64BIT_REXW_XD, 7)                          \
  X(IC_64BIT_REXW_OPSIZE, 8)
// clang-format on

/// A VEX context is one of 4 prefixes, with or without W, in 2 lengths; an EVEX context comes in 3
/// lengths and with 6 kinds of masking.
inline constexpr unsigned NumVEXContexts = 4 * 2 * 2;
inline constexpr unsigned NumEVEXContexts = 4 * 2 * 3 * 6;

/// The VEX and EVEX contexts are regular, so they are computed rather than listed.
enum InstructionContext : uint8_t {
#define X(Name, Rank) Name,
  VORN_X86_LEGACY_CONTEXTS(X)
#undef X
      IC_VEX,
  IC_EVEX = IC_VEX + NumVEXContexts,
  IC_max = IC_EVEX + NumEVEXContexts,
};

/// What the decoder has seen before the opcode. The values are the consumer's.
enum ContextAttribute : unsigned {
  ATTR_64BIT = 0x1,
  ATTR_XS = 0x2,
  ATTR_XD = 0x4,
  ATTR_REXW = 0x8, ///< Also the W bit of VEX and EVEX.
  ATTR_OPSIZE = 0x10,
  ATTR_ADSIZE = 0x20,
  ATTR_VEX = 0x40,
  ATTR_VEXL = 0x80,
  ATTR_EVEX = 0x100,
  ATTR_EVEXL = 0x200,
  ATTR_EVEXL2 = 0x400,
  ATTR_EVEXK = 0x800,
  ATTR_EVEXKZ = 0x1000,
  ATTR_EVEXB = 0x2000,
  ATTR_max = 0x4000,
};

/// One row of a list of which the first that applies decides.
struct ContextRule {
  unsigned Required;
  InstructionContext Context;
};

/// The context of the first rule whose attributes are all present. The last must require none.
InstructionContext applyRules(ArrayRef<ContextRule> Rules, unsigned Attributes);

/// The context in which the decoder looks an opcode up after seeing these attributes.
InstructionContext getContextOfAttributes(unsigned Attributes);

const std::string& getName(InstructionContext Context);

/// Whether an instruction of `Upper` is more specific than one of `Lower`, and so wins a slot.
bool outranks(InstructionContext Upper, InstructionContext Lower);

/// What narrows or widens the contexts in which an instruction is recognised.
struct ContextLimits {
  bool Is32BitOnly;
  bool IgnoresVEX_L;
  unsigned AddressSize; ///< 16, 32, 64, or 0 for any.
};

using ContextList = SmallVector<InstructionContext, 20>;

/// All contexts in which an instruction of context `Own` is recognised, in ascending order.
ContextList getInheritingContexts(InstructionContext Own, const ContextLimits& Limits);

} // namespace vorn::X86Disassembler
