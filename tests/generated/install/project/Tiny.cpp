// Encodes each instruction of a short list, decodes the word again and prints what it decoded,
// all through the text that rundel generated from Tiny.rdl.

#include "MCCodeEmitter.h"
#include "MCDisassembler.h"
#include "MCRegisterInfo.h"

#include <cstdio>
#include <iostream>
#include <string>

#define GET_REGINFO_ENUM
#define GET_REGINFO_MC_DESC
#include "Tiny-register-info.inc"
#define GET_INSTRINFO_ENUM
#include "Tiny-instr-info.inc"

namespace vorn {

// Filled once during static initialisation and then shared by the encoder and the printer.
static const MCRegisterInfo MRI = [] {
  MCRegisterInfo Info;
  InitTinyMCRegisterInfo(&Info, Tiny::R1);
  return Info;
}();

struct TinyMCCodeEmitter {
  uint64_t getBinaryCodeForInstr(const MCInst& MI, SmallVectorImpl<MCFixup>& Fixups,
                                 const MCSubtargetInfo& STI) const;

  // Registers go through the encoding table, as their enumerators need not equal the bits in the
  // word. Other operands are written as their immediate value.
  uint64_t getMachineOpValue(const MCInst&, const MCOperand& Op, SmallVectorImpl<MCFixup>&,
                             const MCSubtargetInfo&) const {
    return Op.isReg() ? MRI.getEncodingValue(Op.getReg()) : Op.getImm();
  }
};

#include "Tiny-emitter.inc"

// The reverse of the register case in getMachineOpValue: field 0 stands for R0 and anything else
// for R1.
static DecodeStatus DecodeRegsRegisterClass(MCInst& MI, uint64_t Bits, uint64_t, const void*) {
  MI.addOperand(MCOperand::createReg(Bits ? Tiny::R1 : Tiny::R0));
  return MCDisassembler::Success;
}

} // namespace vorn

#include "Tiny-disassembler.inc"

namespace vorn {

// Gives the generated writer its operand output. The methods without bodies are defined by the
// include below, which needs the complete type.
struct TinyInstPrinter {
  void printInstruction(const MCInst* MI, raw_ostream& O);
  bool printAliasInstr(const MCInst* MI, raw_ostream& OS);
  void printCustomAliasOperand(const MCInst* MI, unsigned OpIdx, unsigned Method, raw_ostream& OS);
  static const char* getRegisterName(unsigned RegNo);

  void printOperand(const MCInst* MI, unsigned Index, raw_ostream& OS) {
    if (const MCOperand& Op = MI->getOperand(Index); Op.isReg())
      OS << getRegisterName(Op.getReg());
    else
      OS << Op.getImm();
  }

  // The qualified name is required, because plain MRI would mean this member itself.
  const MCRegisterInfo& MRI = vorn::MRI;
};

#define PRINT_ALIAS_INSTR
#include "Tiny-asm-writer.inc"

} // namespace vorn

// Each instruction passes through encoder, decoder and printer. The text is made from the decoded
// copy, so it shows what came out of the word and not what went in. The exit status is 1 if any
// round trip differs.
int main() {
  using namespace vorn;
  const MCInst Program[] = {
      {Tiny::ADD,
       {MCOperand::createReg(Tiny::R1), MCOperand::createReg(Tiny::R0),
        MCOperand::createReg(Tiny::R1)}},
      {Tiny::LI, {MCOperand::createReg(Tiny::R1), MCOperand::createImm(5)}},
      {Tiny::ADD,
       {MCOperand::createReg(Tiny::R0), MCOperand::createReg(Tiny::R1),
        MCOperand::createReg(Tiny::R0)}},
  };
  const MCSubtargetInfo STI;
  int Status = 0;
  for (const MCInst& Inst : Program) {
    std::vector<MCFixup> Fixups;
    const uint64_t Word = TinyMCCodeEmitter().getBinaryCodeForInstr(Inst, Fixups, STI);

    MCInst Decoded;
    // Decoding must succeed fully and return an equal instruction. A mismatch is only remembered,
    // so the remaining instructions are still printed.
    if (decodeInstruction(DecoderTable8, Decoded, Word, 0, nullptr, STI) !=
            MCDisassembler::Success ||
        Decoded != Inst)
      Status = 1;

    // What the printer writes lands in the string that the stream is bound to.
    std::string Text;
    raw_string_ostream OS(Text);
    TinyInstPrinter Printer;
    // The alias form is preferred, and the plain one is written only if no alias applies.
    if (!Printer.printAliasInstr(&Decoded, OS))
      Printer.printInstruction(&Decoded, OS);

    // Room for two digits and the terminating zero, enough for the 8-bit words of this target.
    char Hex[3];
    std::snprintf(Hex, sizeof Hex, "%02x", static_cast<unsigned>(Word));
    // No separator is added, so any gap after the digits has to come from the printed text.
    std::cout << Hex << Text << '\n';
  }
  return Status;
}
