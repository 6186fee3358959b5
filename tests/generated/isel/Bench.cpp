// The tables that give names to the instructions and registers of Bench.rdl.

#include "Bench.h"

namespace vorn {
class BenchFrameLowering : public TargetFrameLowering {};
} // namespace vorn

#define GET_INSTRINFO_MC_DESC
#include "Bench-instr-info.inc"
#define GET_REGINFO_MC_DESC
#include "Bench-register-info.inc"
#define GET_REGINFO_TARGET_DESC
#include "Bench-register-info.inc"

const vorn::MCInstrInfo& vorn::getBenchInstrs() {
  static MCInstrInfo Instrs;
  InitBenchMCInstrInfo(&Instrs);
  return Instrs;
}

const vorn::MCRegisterInfo& vorn::getBenchRegisters() {
  static const BenchGenRegisterInfo Registers(0);
  return Registers;
}
