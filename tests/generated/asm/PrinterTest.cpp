// Runs generated instruction printers.

#include "MCRegisterInfo.h"
#include "MCSubtargetInfo.h"
#include "vorn/MC/MCInst.h"
#include "vorn/Support/raw_ostream.h"

#include <gtest/gtest.h>
#include <sstream>

#define GET_INSTRINFO_ENUM
#include "Packed-instr-info.inc"
#define GET_INSTRINFO_ENUM
#include "Odd-instr-info.inc"
#define GET_REGINFO_ENUM
#define GET_REGINFO_MC_DESC
#include "Odd-register-info.inc"

using namespace vorn;

namespace {

// Writes the operand's index and modifier instead of its value. The text thus shows which operand
// the generated code asked for, and instructions without any operands can be printed.
struct PackedOperands {
  void printOperand(const MCInst*, unsigned Index, raw_ostream& O, const char* Modifier) {
    O << '<' << Index << Modifier << '>';
  }
};

// Makes a separate type for each generated writer. All of them have the same two methods, whose
// bodies come from the matching include below, so the types must be declared before those files.
#define PACKED_PRINTER(Syntax)                          \
  struct PackedPrinter##Syntax : PackedOperands {       \
    void printInstruction(const MCInst*, raw_ostream&); \
    const char* getRegisterName(unsigned);              \
  }

// The number has to agree with the one in the name of the included writer.
PACKED_PRINTER(0);
PACKED_PRINTER(1);
PACKED_PRINTER(2);
PACKED_PRINTER(3);
PACKED_PRINTER(4);
PACKED_PRINTER(5);
PACKED_PRINTER(6);
PACKED_PRINTER(7);
PACKED_PRINTER(8);

#include "Packed0-asm-writer.inc"
#include "Packed1-asm-writer.inc"
#include "Packed2-asm-writer.inc"
#include "Packed3-asm-writer.inc"
#include "Packed4-asm-writer.inc"
#include "Packed5-asm-writer.inc"
#include "Packed6-asm-writer.inc"
#include "Packed7-asm-writer.inc"
#include "Packed8-asm-writer.inc"

// Turns each printer type into a function of one common signature, so that the rows of the test
// table can hold pointers to them.
template <typename Printer>
std::string print(const MCInst& MI) {
  std::ostringstream OS;
  Printer().printInstruction(&MI, OS);
  return OS.str();
}

TEST(Printer, PrintsWhatTheAssemblyStringsSayAtEveryTableWidth) {
  const struct {
    std::string (*Print)(const MCInst&);
    unsigned Opcode;
    const char* Text;
  } Cases[] = {
#include "Packed-model.inc"
  };
  // An empty operand list is enough, because printOperand never looks into the instruction.
  for (const auto& [Print, Opcode, Text] : Cases)
    EXPECT_EQ(Print({Opcode, {}}), Text);
}

// Supplies the operand methods that the generated writer calls, while the methods that are only
// declared here get their bodies from the include below.
struct OddInstPrinter {
  using STI = const MCSubtargetInfo&;

  OddInstPrinter() { InitOddMCRegisterInfo(&MRI, 0); }

  void printInstruction(const MCInst* MI, STI, raw_ostream& O);
  // Returns false if no alias fits. The caller then prints to the same stream, so nothing may have
  // been written by that time.
  bool printAliasInstr(const MCInst* MI, STI, raw_ostream& OS);
  void printCustomAliasOperand(const MCInst* MI, unsigned, unsigned, STI, raw_ostream& OS);
  static const char* getRegisterName(unsigned RegNo, unsigned AltIdx);

  void printOperand(const MCInst* MI, unsigned Index, STI, raw_ostream& O) {
    if (const MCOperand& Op = MI->getOperand(Index); Op.isReg())
      O << getRegisterName(Op.getReg(), Odd::NoRegAltName);
    else
      O << Op.getImm();
  }
  // The base is a lasting state of the stream, so it is set back to decimal; otherwise later
  // immediates would come out in hexadecimal too.
  void printHex(const MCInst* MI, unsigned Index, STI, raw_ostream& O) {
    O << std::hex << MI->getOperand(Index).getImm() << std::dec;
  }
  // Writes nothing but the modifier, so the output reveals what the assembly string passed.
  void PrintSpecial(const MCInst*, STI, raw_ostream& O, const char* Modifier) { O << Modifier; }

  MCRegisterInfo MRI;
};

#define PRINT_ALIAS_INSTR
#include "Odd-asm-writer.inc"

TEST(Printer, PrintsOddCharactersAndTheFirstAliasThatFits) {
  const auto Imm = MCOperand::createImm;
  const MCOperand AX = MCOperand::createReg(Odd::AX);
  const MCOperand EAX = MCOperand::createReg(Odd::EAX);
  const MCOperand Z = MCOperand::createReg(Odd::Z);
  // Pairs of rows mark the limits of an alias. With 255 and 7 the "mask" form is used, while 255
  // and 8 fall back to the plain "op". Equal registers give "keep", but AX with EAX does not. The
  // texts with tabs, quotes, backslashes and a line break check that such characters come through
  // unchanged.
  const std::pair<MCInst, StringRef> Cases[] = {
      {{Odd::ASSIGN, {Imm(1), Imm(2)}}, "\t1 = 2"},
      {{Odd::QUOTES, {Imm(7)}}, "\tq 7'7\\7 x\\\"${\nend\\"},
      {{Odd::OP, {EAX, EAX, Imm(0), Imm(0)}}, "\tkeep\t eax"},
      {{Odd::OP, {AX, AX, Imm(0), Imm(0)}}, "\tkeep\t ax"},
      {{Odd::OP, {AX, EAX, Imm(0), Imm(0)}}, "\top ax, eax, 0, 0"},
      {{Odd::OP, {Z, Z, Imm(0), Imm(0)}}, "\tboth\t Z 0"},
      {{Odd::OP, {AX, Z, Imm(3), Imm(7)}}, "\top ax, Z, 3, 7"},
      {{Odd::OP, {AX, EAX, Imm(-1), Imm(0)}}, "\tflip\t axa \"eax\""},
      {{Odd::OP, {AX, AX, Imm(255), Imm(7)}}, "\tmask\t ff 7"},
      {{Odd::OP, {AX, AX, Imm(255), Imm(8)}}, "\top ax, ax, 255, 8"},
      {{Odd::OP, {Z, Z, Imm(1), Imm(2)}}, "\top Z, Z, 1, 2"},
      {{Odd::OP, {Z, Z, Imm(1), Imm(3)}}, "\top Z, Z, 1, 3"},
      {{Odd::OP, {Z, Z, Imm(4), Imm(5)}}, "\top Z, Z, 4, 5"},
  };
  const MCSubtargetInfo STI;
  for (const auto& [MI, Text] : Cases) {
    std::ostringstream OS;
    // The alias is tried first and the full form is printed only if none fits, so each case yields
    // one text.
    if (OddInstPrinter Printer; !Printer.printAliasInstr(&MI, STI, OS))
      Printer.printInstruction(&MI, STI, OS);
    EXPECT_EQ(OS.str(), Text);
  }
  // The second argument selects the set of names: the same register is "ax" under NoRegAltName.
  EXPECT_STREQ(OddInstPrinter::getRegisterName(Odd::AX, Odd::Nick), "acc");
}

} // namespace
