// The X86 decoder as a table: opcode map, context, opcode and ModRM byte lead to an instruction.

#pragma once

#include "Encoding/X86/X86Contexts.h"
#include "Encoding/X86/X86ModRMFilters.h"
#include "Encoding/X86/X86Operands.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/SMLoc.h"
#include "vorn/Support/raw_ostream.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace vorn::X86Disassembler {

/// An instruction's number. In a slot, 0 means that there is none.
using InstrUID = uint16_t;

/// The opcode maps, by their values of "OpMapBits".
enum OpcodeType : uint8_t {
  OneByteMap,
  TwoByteMap,
  ThreeByte38Map,
  ThreeByte3AMap,
  XOP8Map,
  XOP9Map,
  XOPAMap,
  NumOpcodeTypes,
};

inline constexpr unsigned X86_MAX_OPERANDS = 6;

/// What the decoder needs to know of an instruction once it has found it.
struct InstructionSpecifier {
  using OperandSet = std::array<OperandSpecifier, X86_MAX_OPERANDS>;

  OperandSet Operands;
  InstructionContext Context = IC;
  StringRef Name; ///< Empty for an instruction that is not decoded.
};

/// The instruction for each ModRM byte.
using ModRMDecision = std::array<InstrUID, 256>;
/// By opcode. Nearly all opcodes of nearly all contexts are unused, and have no entry.
using OpcodeDecision = std::map<uint8_t, ModRMDecision>;
using ContextDecision = std::array<OpcodeDecision, IC_max>;

class ModRMTable;

/// The specifiers of all instructions, and the slots that they have claimed.
class DisassemblerTables {
public:
  /// Makes the entry, and all before it, if need be. That moves the other entries.
  InstructionSpecifier& getSpecifier(InstrUID UID);

  /// Enters an instruction in all contexts that inherit from the one in its specifier.
  void setTableFields(OpcodeType Type, uint8_t Opcode, const ModRMFilter& Filter, InstrUID UID,
                      const ContextLimits& Limits);

  /// Whether two instructions of one context claimed a slot. Each case has been printed.
  bool hasConflicts() const { return HasConflicts; }

  /// Numbers the ModRM lists of all decisions. Tables too large for the consumer's indices are a
  /// fatal error at `Loc`.
  ModRMTable layOutModRM(ArrayRef<SMLoc> Loc) const;

  /// Writes the tables, with the ModRM lists as `layOutModRM` numbered them.
  void emit(const ModRMTable& Lists, raw_ostream& OS) const;

private:
  void setTableFields(ModRMDecision& Decision, const ModRMFilter& Filter, InstrUID UID,
                      uint8_t Opcode);

  std::array<ContextDecision, NumOpcodeTypes> Tables;
  std::vector<InstructionSpecifier> Specifiers;
  bool HasConflicts = false;
};

} // namespace vorn::X86Disassembler
