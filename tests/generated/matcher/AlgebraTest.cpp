// Runs the generated matcher of a language without leading mnemonics.

#include "MCTargetAsmParser.h"

#include <gtest/gtest.h>
#include <cctype>
#include <optional>
#include <sstream>

#define GET_INSTRINFO_ENUM
#include "AlgebraInstrs.inc"
#define GET_REGINFO_ENUM
#include "AlgebraRegisters.inc"

using namespace vorn;

namespace {

using AlgebraOperand = MCParsedAsmOperand;

#define GET_REGISTER_MATCHER
#include "AlgebraMatcher.inc"

// Turns a statement into an instruction with the generated matcher, which is included in three
// pieces: register names before the class, declarations inside it and definitions after it.
// `assemble()` splits the statement at white space and makes an operand of each word, then has the
// whole list matched. The current word is kept in the member `Word`, through which `parseTruth()`
// sees it.
struct AlgebraAsmParser : MCTargetAsmParser {
  /// Only a matcher of this kind asks more of a text than the standard view offers.
  struct StringRef : std::string_view {
    using std::string_view::string_view;
    // Inheriting constructors leaves out those that copy the base, so a plain view needs this one
    // to become a `StringRef`.
    StringRef(std::string_view Text) : std::string_view(Text) {}
    std::string lower() const {
      std::string Lower(*this);
      std::ranges::transform(Lower, Lower.begin(), [](char C) { return std::tolower(C); });
      return Lower;
    }
  };

#define GET_ASSEMBLER_HEADER
#include "AlgebraMatcher.inc"

  OperandMatchResultTy parseTruth(OperandVector& Operands) {
    // Leaves `Operands` alone on a mismatch, so the caller can still try the word as a register or
    // a token.
    if (Word != "yes")
      return MatchOperand_NoMatch;
    Operands.push_back(std::make_unique<AlgebraOperand>(MCOperand::createImm(1)));
    return MatchOperand_Success;
  }

  std::optional<MCInst> assemble(const char* Statement) {
    OperandVector Operands;
    for (std::istringstream Words(Statement); Words >> Word;) {
      const StringRef Mnemonic = Operands.empty() ? "" : Operands[0]->getToken();
      // On success the parser has already added the operand; going on would add the same word
      // twice.
      if (MatchOperandParserImpl(Operands, Mnemonic) == MatchOperand_Success)
        continue;
      // 0 means that the word is no register, and it becomes a token, as "=" and "+" do.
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
#include "AlgebraMatcher.inc"

TEST(Algebra, MatchesWithAndWithoutAMnemonic) {
  const MCOperand X = MCOperand::createReg(Algebra::X);
  const MCOperand Y = MCOperand::createReg(Algebra::Y);
  const auto Imm = MCOperand::createImm;
  // Operands stand in the order of the instruction, not of the text: in "x = x + y" the result X
  // is followed by Y and then X. The ".x" of "test .x y yes" picks the instruction and leaves no
  // operand.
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
