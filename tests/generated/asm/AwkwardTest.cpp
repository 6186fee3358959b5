// Compiles and runs the text made from descriptions that are awkward to write in C++.

#include "MCRegisterInfo.h"
#include "MCTargetAsmParser.h"
#include "vorn/MC/MCInst.h"
#include "vorn/Support/raw_ostream.h"

#include <gtest/gtest.h>
#include <sstream>

#define GET_SUBTARGETINFO_ENUM
#include "Awkward-subtarget.inc"
#define GET_INSTRINFO_ENUM
#include "Awkward-instr-info.inc"
#define GET_REGINFO_ENUM
#define GET_REGINFO_MC_DESC
#include "Awkward-register-info.inc"

using namespace vorn;

namespace {

using AwkwardOperand = MCParsedAsmOperand;

#define GET_REGISTER_MATCHER
#define GET_SUBTARGET_FEATURE_NAME
#include "Awkward-asm-matcher.inc"

struct AwkwardAsmParser : MCTargetAsmParser {
#define GET_ASSEMBLER_HEADER
#include "Awkward-asm-matcher.inc"

  unsigned match(std::initializer_list<const char*> Words) {
    OperandVector Operands;
    for (const char* Word : Words) {
      const unsigned Reg = MatchRegisterName(Word);
      Operands.push_back(Reg ? std::make_unique<AwkwardOperand>(MCOperand::createReg(Reg))
                             : std::make_unique<AwkwardOperand>(Word));
    }
    return MatchInstructionImpl(Operands, Inst, ErrorInfo, false);
  }

  MCInst Inst;
  uint64_t ErrorInfo = 0;
};

#define GET_MATCHER_IMPLEMENTATION
#include "Awkward-asm-matcher.inc"

struct AwkwardInstPrinter {
  AwkwardInstPrinter() { InitAwkwardMCRegisterInfo(&MRI, 0); }

  void printInstruction(const MCInst* MI, raw_ostream& O);
  bool printAliasInstr(const MCInst* MI, raw_ostream& OS);
  void printCustomAliasOperand(const MCInst* MI, unsigned, unsigned, raw_ostream& OS);
  static const char* getRegisterName(unsigned RegNo);

  void printOperand(const MCInst* MI, unsigned Index, raw_ostream& O) {
    if (const MCOperand& Op = MI->getOperand(Index); Op.isReg())
      O << getRegisterName(Op.getReg());
    else
      O << Op.getImm();
  }

  MCRegisterInfo MRI;
};

#define PRINT_ALIAS_INSTR
#include "Awkward-asm-writer.inc"

TEST(Awkward, NamesAMissingFeatureAsWritten) {
  AwkwardAsmParser Parser;
  ASSERT_EQ(Parser.match({"wide", "r0"}), Parser.Match_MissingFeature);
  EXPECT_STREQ(getSubtargetFeatureName(Parser.ErrorInfo), R"(a "wide" core\, or C:\x41\)");
}

std::string print(const MCInst& MI, bool AsAlias = false) {
  std::ostringstream OS;
  AwkwardInstPrinter Printer;
  if (!AsAlias || !Printer.printAliasInstr(&MI, OS))
    Printer.printInstruction(&MI, OS);
  return OS.str();
}

std::string print(unsigned Opcode, bool AsAlias = false) {
  return print({Opcode, {MCOperand::createReg(Awkward::R0)}}, AsAlias);
}

TEST(Awkward, PrintsBackslashesAndControlBytesAsWritten) {
  EXPECT_EQ(print(Awkward::PATH), "\tpath r0\\x\\u\\U\\x41 \\");
  // After an operand as at the start, a backslash that begins no escape of the text is printed.
  EXPECT_EQ(print(Awkward::OCTAL), "\toctal r0\\0z\\101\\?\\q");
  EXPECT_EQ(print(Awkward::CTRL), "\tctrl r0[\r\x01]");
  EXPECT_EQ(print(Awkward::CTRL, true), "\tbell[\r\x01]\t r0");
  // The escapes of an alias are those of C++, but for the ones that C++ would refuse.
  EXPECT_EQ(print(Awkward::PATH, true), "\tslash\\x\\u12A\t r0");
}

TEST(Awkward, PrintsTextAndNamesInUTF8) {
  EXPECT_EQ(print({Awkward::MOVE, {MCOperand::createReg(Awkward::RU)}}), "\tmövé rü, →");
  EXPECT_STREQ(AwkwardInstPrinter::getRegisterName(Awkward::RU), "rü");
  AwkwardAsmParser Parser;
  ASSERT_EQ(Parser.match({"mövé", "rü", "→"}), Parser.Match_Success);
  EXPECT_EQ(Parser.Inst, (MCInst{Awkward::MOVE, {MCOperand::createReg(Awkward::RU)}}));
}

TEST(Awkward, PrintsNoAliasThatWouldNeedTheSubtarget) {
  const MCInst MI{Awkward::SET, {MCOperand::createReg(Awkward::R0), MCOperand::createImm(3)}};
  EXPECT_EQ(print(MI, true), "\tset r0, 3");
}

} // namespace
