// An assembler and disassembler for RV32IM. All that it knows about instructions comes from
// RV32.rdl, through the generated matcher, encoder, decoder and printer.
//
//   rv32 as|dis [--plain] [--no-m]
//
// It turns each line of its input, an instruction or a hexadecimal word, into one line of output.
// --plain prints neither aliases nor the registers' ABI names; --no-m turns the M extension off.

#include "MCCodeEmitter.h"
#include "MCDisassembler.h"
#include "MCRegisterInfo.h"
#include "MCTargetAsmParser.h"

#include <charconv>
#include <iomanip>
#include <iostream>
#include <set>

#define GET_REGINFO_ENUM
#define GET_REGINFO_MC_DESC
#include "RV32-register-info.inc"
#define GET_INSTRINFO_ENUM
#include "RV32-instr-info.inc"
#define GET_SUBTARGETINFO_ENUM
#include "RV32-subtarget.inc"

namespace vorn {

/// The accesses that a fence can order, from the highest bit of its operands down.
constexpr StringRef FenceLetters = "iorw";

// Shared by both directions: the encoder turns registers into their numbers through this table,
// and the decoder searches it for the register with a given number.
static const MCRegisterInfo MRI = [] {
  MCRegisterInfo Info;
  InitRV32MCRegisterInfo(&Info, RV32::X1);
  return Info;
}();

// Text to instruction.

struct RV32Operand : MCParsedAsmOperand {
  using MCParsedAsmOperand::MCParsedAsmOperand;

  // Limit itself is excluded. The isImm() test comes first, so getImm() is never asked of a
  // register or a token.
  bool isWithin(int64_t Low, int64_t Limit) const {
    return isImm() && getImm() >= Low && getImm() < Limit;
  }
  bool isUImm5() const { return isWithin(0, 1 << 5); }
  bool isUImm20() const { return isWithin(0, 1 << 20); }
  bool isSImm12() const { return isWithin(-(1 << 11), 1 << 11); }
  // For a 13-bit signed distance this accepts the even values from -4096 to 4094; 4095 fails as
  // odd and 4096 as out of range.
  bool isBranchOffset() const { return isWithin(-(1 << 12), 1 << 12) && getImm() % 2 == 0; }
  bool isJumpOffset() const { return isWithin(-(1 << 20), 1 << 20) && getImm() % 2 == 0; }
  bool isFenceSet() const { return isWithin(0, 1 << 4); }
};

class RV32AsmParser : public MCTargetAsmParser {
public:
  explicit RV32AsmParser(const MCSubtargetInfo& STI) {
    // Has to be set before matching, since it decides whether an instruction of an extension that
    // is off ends in Match_MissingFeature.
    setAvailableFeatures(ComputeAvailableFeatures(STI.getFeatureBits()));
  }

  /// Throws the reason if the line is no instruction.
  MCInst parse(StringRef Line);

private:
#define GET_ASSEMBLER_HEADER
#include "RV32-asm-matcher.inc"

  bool readToken();
  RV32Operand parseOperand() const;
  OperandMatchResultTy parseFenceSet(OperandVector& Operands) const;

  StringRef Token;
  StringRef Rest;
};

#define GET_REGISTER_MATCHER
#define GET_SUBTARGET_FEATURE_NAME
#define GET_MATCHER_IMPLEMENTATION
#include "RV32-asm-matcher.inc"

// Commas count as blanks, while a parenthesis becomes a token of its own: "8(x2)" gives "8", "(",
// "x2" and ")". Returns false once nothing but separators is left.
bool RV32AsmParser::readToken() {
  // The searches give npos when they find nothing. Here std::min limits that to the end of the
  // line; below, substr does so itself.
  Rest.remove_prefix(std::min(Rest.find_first_not_of(" \t,"), Rest.size()));
  // The minimum length of 1 is what makes a parenthesis a token. With length 0, Rest would never
  // advance past it.
  Token = Rest.substr(0, std::max<size_t>(Rest.find_first_of(" \t,()"), 1));
  Rest.remove_prefix(Token.size());
  return !Token.empty();
}

// Tries a register, then a number, and keeps anything else as a literal token, which is how
// parentheses reach the matcher.
RV32Operand RV32AsmParser::parseOperand() const {
  // Each lookup yields 0 for a name it does not know, so the maximum is the register that either
  // of them found.
  if (const unsigned Reg = std::max(MatchRegisterName(Token), MatchRegisterAltName(Token)))
    return RV32Operand(MCOperand::createReg(Reg));

  // A branch target is a distance, which may be written from the current address: ".+8".
  const std::string Number(Token.substr(Token.starts_with('.')));
  char* End = nullptr;
  // Base 0 accepts decimal, 0x and octal, so "010" is 8. A number too large for 64 bits is clamped
  // to the nearest limit, which every range check of RV32Operand then rejects.
  const int64_t Value = std::strtoll(Number.c_str(), &End, 0);
  return Number.empty() || *End ? RV32Operand(Token) : RV32Operand(MCOperand::createImm(Value));
}

// Builds the mask by walking FenceLetters once, so the letters must come in that order: "rw" gives
// 0, 0, 1, 3, whereas "wr" leaves "r" over and does not match. "0" does not match either and is
// left to parseOperand, which makes it the immediate 0.
RV32AsmParser::OperandMatchResultTy RV32AsmParser::parseFenceSet(OperandVector& Operands) const {
  unsigned Set = 0;
  StringRef Letters = Token;
  for (char Letter : FenceLetters) {
    Set = Set << 1 | Letters.starts_with(Letter);
    // The low bit of Set is the one just shifted in, so this drops a letter exactly when it
    // matched.
    Letters.remove_prefix(Set & 1);
  }
  if (!Letters.empty())
    return MatchOperand_NoMatch;
  Operands.push_back(std::make_unique<RV32Operand>(MCOperand::createImm(Set)));
  return MatchOperand_Success;
}

MCInst RV32AsmParser::parse(StringRef Line) {
  Rest = Line;
  if (!readToken())
    throw std::runtime_error("no instruction");
  const StringRef Mnemonic = Token;
  OperandVector Operands;
  // The mnemonic takes place 0 of the list, so what follows it counts from 1, parentheses
  // included.
  Operands.push_back(std::make_unique<RV32Operand>(Mnemonic));
  // The operand's own parser goes first, because parseOperand would turn fence letters into a
  // plain token. It must add nothing unless it succeeds, or the operand would be in the list
  // twice.
  while (readToken())
    if (MatchOperandParserImpl(Operands, Mnemonic) != MatchOperand_Success)
      Operands.push_back(std::make_unique<RV32Operand>(parseOperand()));

  MCInst Inst;
  uint64_t Detail = 0;
  // What Detail holds depends on the result: the missing feature for Match_MissingFeature, the
  // operand's place in the list for a wrong operand.
  switch (MatchInstructionImpl(Operands, Inst, Detail, false)) {
    case Match_Success:
      return Inst;
    case Match_MnemonicFail:
      throw std::runtime_error("unknown mnemonic");
    case Match_MissingFeature:
      throw std::runtime_error(std::string("needs ") + getSubtargetFeatureName(Detail));
    default:
      throw std::runtime_error("operand " + std::to_string(Detail) + " is wrong or missing");
  }
}

// Instruction to word.

struct RV32MCCodeEmitter {
  uint64_t getBinaryCodeForInstr(const MCInst& MI, SmallVectorImpl<MCFixup>& Fixups,
                                 const MCSubtargetInfo& STI) const;

  uint64_t getMachineOpValue(const MCInst&, const MCOperand& Op, SmallVectorImpl<MCFixup>&,
                             const MCSubtargetInfo&) const {
    // A negative immediate becomes its 64-bit two's complement, so -1 has all 64 bits set.
    return Op.isReg() ? MRI.getEncodingValue(Op.getReg()) : Op.getImm();
  }
};

#include "RV32-emitter.inc"

// Word to instruction.

static DecodeStatus DecodeGPRRegisterClass(MCInst& MI, uint64_t Encoding, uint64_t, const void*) {
  const MCRegisterClass& GPR = MRI.getRegClass(RV32::GPRRegClassID);
  const auto HasEncoding = [&](unsigned Reg) { return MRI.getEncodingValue(Reg) == Encoding; };
  // The search result is used without a check for the end, so GPR must have a register for every
  // value that the field can hold.
  MI.addOperand(MCOperand::createReg(*std::ranges::find_if(GPR, HasEncoding)));
  return MCDisassembler::Success;
}

template <unsigned Width>
static DecodeStatus decodeSImm(MCInst& MI, uint64_t Bits, uint64_t, const void*) {
  // Moves the field's sign bit up to bit 63, then shifts back arithmetically to copy it down. With
  // Width 12, 0xfff becomes -1 and 0x7ff stays 2047.
  MI.addOperand(MCOperand::createImm(static_cast<int64_t>(Bits << (64 - Width)) >> (64 - Width)));
  return MCDisassembler::Success;
}

} // namespace vorn

#include "RV32-disassembler.inc"

// Instruction to text.

namespace vorn {

struct RV32InstPrinter {
  void printInstruction(const MCInst* MI, raw_ostream& O);
  bool printAliasInstr(const MCInst* MI, raw_ostream& OS);
  void printCustomAliasOperand(const MCInst* MI, unsigned OpIdx, unsigned Method, raw_ostream& OS);
  static const char* getRegisterName(unsigned RegNo, unsigned AltIdx);

  void printOperand(const MCInst* MI, unsigned Index, raw_ostream& OS) const {
    if (const MCOperand& Op = MI->getOperand(Index); Op.isReg())
      OS << getRegisterName(Op.getReg(), IsPlain ? RV32::NoRegAltName : RV32::ABIName);
    else
      OS << Op.getImm();
  }

  // The inverse of parseFenceSet: 3 prints as "rw". An empty set prints as 0, since no text at all
  // would leave the operand out when the line is assembled again.
  void printFenceSet(const MCInst* MI, unsigned Index, raw_ostream& OS) const {
    const int64_t Set = MI->getOperand(Index).getImm();
    for (size_t Bit = 0; Bit != FenceLetters.size(); ++Bit)
      if (Set & 8 >> Bit)
        OS << FenceLetters[Bit];
    if (Set == 0)
      OS << 0;
  }

  bool IsPlain;
};

#define PRINT_ALIAS_INSTR
#include "RV32-asm-writer.inc"

static void assemble(StringRef Line, const MCSubtargetInfo& STI) {
  // Parsing throws before anything is printed, so an error message never follows half a word.
  const MCInst Inst = RV32AsmParser(STI).parse(Line);
  std::vector<MCFixup> Fixups;
  // The base and the fill character stay set on std::cout, but setw holds for one output and must
  // be repeated.
  std::cout << std::hex << std::setfill('0') << std::setw(8)
            << RV32MCCodeEmitter().getBinaryCodeForInstr(Inst, Fixups, STI);
}

static void disassemble(StringRef Line, const MCSubtargetInfo& STI, bool IsPlain) {
  uint32_t Word = 0;
  MCInst Inst;
  // Digits are read without a 0x prefix, up to the first character that is not hexadecimal. A
  // value beyond 32 bits is an error, and then decoding is not attempted.
  if (std::from_chars(Line.data(), Line.data() + Line.size(), Word, 16).ec != std::errc() ||
      decodeInstruction(DecoderTable32, Inst, Word, 0, nullptr, STI) != MCDisassembler::Success)
    throw std::runtime_error("no instruction");
  RV32InstPrinter Printer{IsPlain};
  // printAliasInstr returns false when no alias fits, and the instruction is then printed in its
  // full form.
  if (IsPlain || !Printer.printAliasInstr(&Inst, std::cout))
    Printer.printInstruction(&Inst, std::cout);
}

} // namespace vorn

int main(int Count, char** Values) {
  const std::set<vorn::StringRef> Arguments(Values + 1, Values + Count);
  // Equal answers mean that both modes were given or neither, and exactly one is needed.
  if (Arguments.contains("as") == Arguments.contains("dis")) {
    std::cerr << "usage: rv32 as|dis [--plain] [--no-m]\n";
    return 2;
  }
  vorn::FeatureBitset Features;
  Features[vorn::RV32::FeatureM] = !Arguments.contains("--no-m");
  const vorn::MCSubtargetInfo STI(Features);

  int Status = 0;
  // The newline is in the loop's step, so it also follows an error, and output line N always
  // belongs to input line N. A bad line does not stop the run but makes the exit status 1.
  for (std::string Line; std::getline(std::cin, Line); std::cout << '\n') {
    try {
      if (Arguments.contains("as"))
        vorn::assemble(Line, STI);
      else
        vorn::disassemble(Line, STI, Arguments.contains("--plain"));
    } catch (const std::runtime_error& Error) {
      std::cout << "error: " << Error.what();
      Status = 1;
    }
  }
  return Status;
}
