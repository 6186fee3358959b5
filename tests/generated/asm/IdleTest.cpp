// Runs the matcher of a target that has nothing to assemble.

#include "MCTargetAsmParser.h"

#include <gtest/gtest.h>

#define GET_INSTRINFO_ENUM
#include "Idle-instr-info.inc"
#define GET_REGINFO_ENUM
#include "Idle-register-info.inc"

using namespace vorn;

namespace {

using IdleOperand = MCParsedAsmOperand;

#define GET_REGISTER_MATCHER
#include "Idle-asm-matcher.inc"

// The generated matcher declares its members inside this struct, and the implementation section
// included below defines them, so the struct has to be complete before that second include.
struct IdleAsmParser : MCTargetAsmParser {
#define GET_ASSEMBLER_HEADER
#include "Idle-asm-matcher.inc"
};

#define GET_MATCHER_IMPLEMENTATION
#include "Idle-asm-matcher.inc"

TEST(Idle, FindsNothing) {
  IdleAsmParser Parser;
  // The empty mnemonic is tried too, as a lookup among no entries must also end properly for a
  // string of no characters.
  for (const char* Mnemonic : {"nop", "mov", ""}) {
    OperandVector Operands;
    Operands.push_back(std::make_unique<IdleOperand>(Mnemonic));
    MCInst Inst;
    uint64_t ErrorInfo = 0;
    // With no instruction to try, the search has to stop at the mnemonic.
    EXPECT_EQ(Parser.MatchInstructionImpl(Operands, Inst, ErrorInfo, false),
              Parser.Match_MnemonicFail)
        << Mnemonic;
    EXPECT_FALSE(Parser.mnemonicIsValid(Mnemonic, 0)) << Mnemonic;
  }
}

} // namespace
