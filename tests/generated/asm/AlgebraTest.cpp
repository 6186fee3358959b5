// Runs the generated matcher of a language without leading mnemonics.

#include "MCTargetAsmParser.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>

#define GET_INSTRINFO_ENUM
#include "Algebra-instr-info.inc"
#define GET_REGINFO_ENUM
#include "Algebra-register-info.inc"

using namespace vorn;

namespace {

using AlgebraOperand = MCParsedAsmOperand;

#define GET_REGISTER_MATCHER
#include "Algebra-asm-matcher.inc"

struct AlgebraAsmParser : MCTargetAsmParser {
#define GET_ASSEMBLER_HEADER
#include "Algebra-asm-matcher.inc"

  OperandMatchResultTy parseTruth(OperandVector& Operands) {
    if (Word != "yes")
      return MatchOperand_NoMatch;
    Operands.push_back(std::make_unique<AlgebraOperand>(MCOperand::createImm(1)));
    return MatchOperand_Success;
  }

  std::optional<MCInst> assemble(const char* Statement) {
    OperandVector Operands;
    for (std::istringstream Words(Statement); Words >> Word;) {
      const StringRef Mnemonic = Operands.empty() ? "" : Operands[0]->getToken();
      if (MatchOperandParserImpl(Operands, Mnemonic) == MatchOperand_Success)
        continue;
      const unsigned Reg = MatchRegisterName(Word);
      Operands.push_back(Reg ? std::make_unique<AlgebraOperand>(MCOperand::createReg(Reg))
                             : std::make_unique<AlgebraOperand>(Word));
    }
    MCInst Inst;
    uint64_t ErrorInfo;
    if (MatchInstructionImpl(Operands, Inst, ErrorInfo, false) != Match_Success)
      return std::nullopt;
    return Inst;
  }

  std::string Word;
};

#define GET_MATCHER_IMPLEMENTATION
#include "Algebra-asm-matcher.inc"

TEST(Algebra, MatchesWithAndWithoutAMnemonic) {
  const MCOperand X = MCOperand::createReg(Algebra::X);
  const MCOperand Y = MCOperand::createReg(Algebra::Y);
  const auto Imm = MCOperand::createImm;
  const std::pair<const char*, std::optional<MCInst>> Cases[] = {
      {"x = x + y", {{Algebra::ADD, {X, Y, X}}}},
      {"y = yes", {{Algebra::SET, {Y, Imm(1)}}}},
      {"test .x y yes", {{Algebra::TEST, {Y, Imm(1)}}}},
      {"x = y +", std::nullopt},
      {"guess .x y yes", std::nullopt},
  };
  for (const auto& [Statement, Inst] : Cases)
    EXPECT_EQ(AlgebraAsmParser().assemble(Statement), Inst) << Statement;
}

} // namespace
