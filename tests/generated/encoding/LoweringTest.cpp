// Runs the generated lowering of pseudo instructions.

#include "MachineInstr.h"

#include <gtest/gtest.h>
#include <optional>

#define GET_INSTRINFO_ENUM
#include "Lowering-instr-info.inc"
#define GET_REGINFO_ENUM
#include "Lowering-register-info.inc"

using namespace vorn;

namespace {

// Stands in for an assembly printer. The generated lowering calls lowerOperand for operands and
// passes a finished instruction to EmitToStreamer.
struct LowAsmPrinter {
  /// Holds the last instruction.
  using MCStreamer = std::optional<MCInst>;

  // Returns whether the instruction was a pseudo that has been expanded; if not, the stream stays
  // empty.
  bool emitPseudoExpansionLowering(MCStreamer& OutStreamer, const MachineInstr* MI);
  void EmitToStreamer(MCStreamer& OutStreamer, const MCInst& Inst) { OutStreamer = Inst; }
  // An empty operand gives false, which means that it is to be left out. In the Invoke row with
  // five operands, the empty one between R0 and R1 therefore does not appear in the call.
  bool lowerOperand(const MCOperand& From, MCOperand& To) {
    To = From;
    return From != MCOperand();
  }
};

#include "Lowering-pseudo-lowering.inc"

TEST(Lowering, BuildsTheRealInstruction) {
  const auto Imm = MCOperand::createImm;
  const MCOperand R0 = MCOperand::createReg(Low::R0);
  const MCOperand R1 = MCOperand::createReg(Low::R1);
  // Expansions may reorder operands and add constants: StoreWord with R0, R1, 12 becomes STORE
  // with R1, 12, 4, R0. CALL is already real, so nothing is expected for it.
  const struct {
    MCInst Pseudo;
    std::optional<MCInst> Real;
  } Cases[] = {
      {{Low::StoreWord, {R0, R1, Imm(12)}}, {{Low::STORE, {R1, Imm(12), Imm(4), R0}}}},
      {{Low::StoreFixed, {R0}}, {{Low::STORE, {R1, Imm(8), Imm(-1), R0}}}},
      {{Low::StoreNothing, {R1, Imm(3)}},
       {{Low::STORE, {R1, Imm(3), Imm(0), MCOperand::createReg(0)}}}},
      {{Low::Invoke, {Imm(9)}}, {{Low::CALL, {Imm(9)}}}},
      // The further operands begin one past the declared ones.
      {{Low::Invoke, {Imm(9), Imm(1), R0, {}, R1}}, {{Low::CALL, {Imm(9), R0, R1}}}},
      {{Low::CALL, {Imm(9)}}, std::nullopt},
  };
  for (const auto& [Pseudo, Real] : Cases) {
    const MachineInstr MI{Pseudo};
    LowAsmPrinter::MCStreamer Out;
    // Both the answer and the output are checked, so an expansion that is emitted but reported as
    // false fails too.
    EXPECT_EQ(LowAsmPrinter().emitPseudoExpansionLowering(Out, &MI), Real.has_value());
    EXPECT_EQ(Out, Real) << Pseudo;
  }
}

} // namespace
