// A machine instruction as the assembler, printer, encoder and decoder see it.

#pragma once

#include "Basics.h"

#include <ostream>
#include <vector>

namespace vorn {

/// A register, an immediate, or (when default-constructed) nothing.
class MCOperand {
public:
  MCOperand() = default;
  static MCOperand createReg(unsigned Reg) { return {Kind::Register, Reg}; }
  static MCOperand createImm(int64_t Imm) { return {Kind::Immediate, Imm}; }

  bool isReg() const { return K == Kind::Register; }
  bool isImm() const { return K == Kind::Immediate; }
  unsigned getReg() const { return isReg() ? Value : throw std::logic_error("not a register"); }
  int64_t getImm() const { return isImm() ? Value : throw std::logic_error("not an immediate"); }

  bool operator==(const MCOperand&) const = default;
  friend std::ostream& operator<<(std::ostream& OS, const MCOperand& Op) {
    return OS << (Op.isReg() ? "reg " : Op.isImm() ? "imm " : "none ") << Op.Value;
  }

private:
  enum class Kind { None, Register, Immediate };
  MCOperand(Kind K, int64_t Value) : K(K), Value(Value) {}

  Kind K = Kind::None;
  int64_t Value = 0;
};

struct MCInst {
  unsigned Opcode = 0;
  std::vector<MCOperand> Operands;

  unsigned getOpcode() const { return Opcode; }
  void setOpcode(unsigned NewOpcode) { Opcode = NewOpcode; }
  unsigned getNumOperands() const { return Operands.size(); }
  const MCOperand& getOperand(unsigned Index) const { return Operands.at(Index); }
  void addOperand(MCOperand Op) { Operands.push_back(Op); }
  void clear() { Operands.clear(); }

  bool operator==(const MCInst&) const = default;
  friend std::ostream& operator<<(std::ostream& OS, const MCInst& Inst) {
    OS << "opcode " << Inst.Opcode;
    for (const MCOperand& Op : Inst.Operands)
      OS << ", " << Op;
    return OS;
  }
};

} // namespace vorn
