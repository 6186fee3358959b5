// Reads the X86-specific fields of an instruction record and enters the instruction in the tables.

#pragma once

#include "Encoding/X86/X86DisassemblerTables.h"
#include "Target/CodeGenInstruction.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Rundel/Record.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vorn::X86Disassembler {

/// One `X86Inst`. Whatever its fields contradict is a fatal error at its record.
class RecognizableInstr {
public:
  /// Gives the instruction a specifier and, if it can be decoded, its slots.
  static void processInstr(DisassemblerTables& Tables, const CodeGenInstruction& Inst,
                           InstrUID UID);

private:
  /// Where a form has its operands.
  struct OperandLayout;

  /// The walk over the operands. Of two tied operands the later is described; the earlier one
  /// repeats it, and the two count as one physical operand.
  struct OperandWalk {
    std::array<unsigned, X86_MAX_OPERANDS> Mapping{}; ///< The operand that each one repeats.
    unsigned Next = 0;
    unsigned NumPhysicalLeft = 0;
  };

  explicit RecognizableInstr(const CodeGenInstruction& Inst);

  uint8_t readByte(StringRef FieldName) const;
  void readMode();
  bool isRecognised() const;

  InstructionContext insnContext() const;
  InstructionContext getLegacyContext() const;
  InstructionContext getVectorContext() const;

  void emitInstructionSpecifier(InstructionSpecifier& Specifier) const;
  OperandWalk startOperandWalk() const;
  OperandLayout getOperandLayout() const;
  void handleOperand(OperandPlace Place, OperandWalk& Walk, InstructionSpecifier& Specifier) const;
  OperandEncoding adjustOperandEncoding(OperandEncoding Encoding) const;

  void emitDecodePath(DisassemblerTables& Tables, InstrUID UID) const;
  std::unique_ptr<ModRMFilter> getFilter() const;

  [[noreturn]] void fail(const Twine& Message) const;

  const Record* Rec;
  const CGIOperandList& Operands;

  // The fields are read in this order.
  uint8_t OpPrefix = readByte("OpPrefixBits");
  uint8_t OpMap = readByte("OpMapBits");
  uint8_t Opcode = readByte("Opcode");
  uint8_t Form = readByte("FormBits");
  uint8_t Encoding = readByte("OpEncBits");
  uint8_t OpSize = readByte("OpSizeBits");
  uint8_t AdSize = readByte("AdSizeBits");
  bool HasREX_WPrefix = Rec->getValueAsBit("hasREX_WPrefix");
  bool HasVEX_4V = Rec->getValueAsBit("hasVEX_4V");
  bool HasVEX_4VOp3 = Rec->getValueAsBit("hasVEX_4VOp3");
  bool HasVEX_WPrefix = Rec->getValueAsBit("hasVEX_WPrefix");
  bool HasMemOp4Prefix = Rec->getValueAsBit("hasMemOp4Prefix");
  bool IgnoresVEX_L = Rec->getValueAsBit("ignoresVEX_L");
  bool HasEVEX_L2 = Rec->getValueAsBit("hasEVEX_L2");
  bool HasEVEX_K = Rec->getValueAsBit("hasEVEX_K");
  bool HasEVEX_Z = Rec->getValueAsBit("hasEVEX_Z");
  bool HasEVEX_B = Rec->getValueAsBit("hasEVEX_B");
  bool IsCodeGenOnly = Rec->getValueAsBit("isCodeGenOnly");
  bool ForceDisassemble = Rec->getValueAsBit("ForceDisassemble");
  uint8_t CD8_Scale = readByte("CD8_Scale");
  bool HasVEX_L = Rec->getValueAsBit("hasVEX_L");
  bool Is32BitOnly = false;
  bool Is64BitOnly = false;
};

} // namespace vorn::X86Disassembler
