// The base of a generated fast selector. It writes the instructions that it is asked for to a log.

#pragma once

#include "MCInstrInfo.h"
#include "SelectionDAG.h"
#include "vorn/Target/TargetRegisterInfo.h"

#include <string>
#include <utility>

namespace vorn {

struct ConstantFP {
  StringRef Text;
};

class FastISel {
public:
  FastISel(const MCInstrInfo& TII, const MCRegisterInfo& Registers)
      : TII(TII), Registers(Registers) {}
  virtual ~FastISel() = default;

  // The generated text overrides those for which it has patterns. Each takes the operand type, the
  // result type, the opcode and the operands, and returns the register of the result or 0.
  virtual unsigned fastEmit_(MVT, MVT, unsigned) { return 0; }
  virtual unsigned fastEmit_r(MVT, MVT, unsigned, unsigned, bool) { return 0; }
  virtual unsigned fastEmit_i(MVT, MVT, unsigned, uint64_t) { return 0; }
  virtual unsigned fastEmit_f(MVT, MVT, unsigned, const ConstantFP*) { return 0; }
  virtual unsigned fastEmit_rr(MVT, MVT, unsigned, unsigned, bool, unsigned, bool) { return 0; }
  virtual unsigned fastEmit_ri(MVT, MVT, unsigned, unsigned, bool, uint64_t) { return 0; }
  virtual unsigned fastEmit_rf(MVT, MVT, unsigned, unsigned, bool, const ConstantFP*) { return 0; }
  virtual unsigned fastEmit_rri(MVT, MVT, unsigned, unsigned, bool, unsigned, bool, uint64_t) {
    return 0;
  }

  /// What the call that returned `Result` has emitted, such as "GPR = ADDI v1! #5", where the mark
  /// says that v1 dies; or "no match".
  std::string takeLog(unsigned Result) {
    return std::exchange(Log, "") + (Result ? "" : "no match");
  }

protected:
  using Class = const TargetRegisterClass*;

  unsigned fastEmitInst_(unsigned Opcode, Class RC) { return emit(Opcode, RC, ""); }
  unsigned fastEmitInst_r(unsigned Opcode, Class RC, unsigned A, bool KillA) {
    return emit(Opcode, RC, reg(A, KillA));
  }
  unsigned fastEmitInst_i(unsigned Opcode, Class RC, uint64_t Imm) {
    return emit(Opcode, RC, imm(Imm));
  }
  unsigned fastEmitInst_f(unsigned Opcode, Class RC, const ConstantFP* F) {
    return emit(Opcode, RC, imm(F));
  }
  unsigned fastEmitInst_rr(unsigned Opcode, Class RC, unsigned A, bool KillA, unsigned B,
                           bool KillB) {
    return emit(Opcode, RC, reg(A, KillA) + reg(B, KillB));
  }
  unsigned fastEmitInst_ri(unsigned Opcode, Class RC, unsigned A, bool KillA, uint64_t Imm) {
    return emit(Opcode, RC, reg(A, KillA) + imm(Imm));
  }
  unsigned fastEmitInst_rf(unsigned Opcode, Class RC, unsigned A, bool KillA, const ConstantFP* F) {
    return emit(Opcode, RC, reg(A, KillA) + imm(F));
  }
  unsigned fastEmitInst_rri(unsigned Opcode, Class RC, unsigned A, bool KillA, unsigned B,
                            bool KillB, uint64_t Imm) {
    return emit(Opcode, RC, reg(A, KillA) + reg(B, KillB) + imm(Imm));
  }
  unsigned fastEmitInst_extractsubreg(MVT, unsigned A, bool KillA, unsigned Index) {
    return log("part " + std::to_string(Index) + " of" + reg(A, KillA));
  }

  // The means of copying an operand to a physical register.
  struct InstrBuilder {
    void addReg(unsigned Reg) { Selector.log(reg(Reg, false) + "; "); }

    FastISel& Selector;
  };
  InstrBuilder BuildMI(int /*Block*/, int /*Place*/, int /*Line*/, const MCInstrDesc& Desc,
                       unsigned Reg) {
    log(assignment(Registers.getName(Reg), Desc.Opcode));
    return {*this};
  }
  struct {
    std::optional<int> MBB = 0;
    int InsertPt = 0;
  } FuncInfo;
  int DbgLoc = 0;
  const MCInstrInfo& TII;

private:
  static std::string reg(unsigned Reg, bool Dies) {
    return " v" + std::to_string(Reg) + (Dies ? "!" : "");
  }
  static std::string imm(int64_t Imm) { return " #" + std::to_string(Imm); }
  static std::string imm(const ConstantFP* F) { return " #" + std::string(F->Text); }

  std::string assignment(StringRef Destination, unsigned Opcode) const {
    return std::string(Destination) + " = " + std::string(TII.getName(Opcode));
  }
  unsigned emit(unsigned Opcode, Class RC, const std::string& Operands) {
    return log(assignment(Registers.getName(*RC->MC), Opcode) + Operands);
  }
  unsigned log(const std::string& Text) {
    Log += Text;
    return ++LastResult;
  }

  const MCRegisterInfo& Registers;
  std::string Log;
  unsigned LastResult = 0;
};

} // namespace vorn
