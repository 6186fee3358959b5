// Holds the decoder of a little-endian target against the words that its encoder writes, and
// against plain reading of every word.

#include "MCCodeEmitter.h"
#include "MCDisassembler.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

#define GET_INSTRINFO_ENUM
#include "Little-instr-info.inc"

namespace vorn {

// The field value is used directly as the register number, without a lookup. The four bits of the
// field give 0 to 15, the range that the tests go through.
static DecodeStatus DecodeGPRRegisterClass(MCInst& MI, uint64_t Value, uint64_t, const void*) {
  MI.addOperand(MCOperand::createReg(Value));
  return MCDisassembler::Success;
}

// The method body comes from the generated include, which asks getMachineOpValue for the bits of
// each operand.
struct LittleMCCodeEmitter {
  uint64_t getBinaryCodeForInstr(const MCInst& MI, SmallVectorImpl<MCFixup>& Fixups,
                                 const MCSubtargetInfo& STI) const;
  // Registers are encoded by their plain number, the reverse of DecodeGPRRegisterClass. The
  // trailing pack takes the further arguments of the generated call, which are not needed.
  uint64_t getMachineOpValue(const MCInst&, const MCOperand& Op, auto&&...) const {
    return Op.isReg() ? Op.getReg() : Op.getImm();
  }
};

#include "Little-emitter.inc"

} // namespace vorn

#include "Little-disassembler.inc"

using namespace vorn;

namespace {

MCInst li(unsigned Reg, int64_t Value) {
  return {Little::LI, {MCOperand::createReg(Reg), MCOperand::createImm(Value)}};
}

// Takes the same operands as li, but its fields lie in the word in ordinary bit order, whereas
// those of LI are mirrored.
MCInst ln(unsigned Reg, int64_t Value) {
  return {Little::LN, {MCOperand::createReg(Reg), MCOperand::createImm(Value)}};
}

MCInst sf(int64_t Value) { return {Little::SF, {MCOperand::createImm(Value)}}; }

// The fixups are required by the signature and dropped afterwards.
uint64_t encode(const MCInst& MI) {
  std::vector<MCFixup> Fixups;
  return LittleMCCodeEmitter().getBinaryCodeForInstr(MI, Fixups, MCSubtargetInfo());
}

// The word is narrowed to the 16 bits that the table decodes. The instruction is returned whatever
// the status is, so callers have to look at the status first.
std::pair<DecodeStatus, MCInst> decode(uint64_t Word) {
  MCInst MI;
  const DecodeStatus Status =
      decodeInstruction(DecoderTable16, MI, uint16_t(Word), 0, nullptr, MCSubtargetInfo());
  return {Status, MI};
}

/// The number whose bit j is bit `Bits[j]` of the word.
int64_t readBits(uint64_t Word, std::initializer_list<unsigned> Bits) {
  int64_t Value = 0;
  int Index = 0;
  // The first listed bit becomes the lowest. With 0x4888 and bits 7, 6, 5, 4 only bit 7 is set, so
  // the result is 1, the register of li(1, 18).
  for (const unsigned Bit : Bits)
    Value |= int64_t(Word >> Bit & 1) << Index++;
  return Value;
}

/// What each word is, read by hand: bit i of "Inst" is bit 15 - i of the word.
std::optional<std::pair<DecodeStatus, MCInst>> expected(uint64_t Word) {
  // The low four bits alone tell the instructions apart: 8 is LI, 0xC is LN and 4 is SF. Any other
  // value is no instruction.
  if ((Word & 0xF) == 0x8)
    return {{MCDisassembler::Success,
             li(readBits(Word, {7, 6, 5, 4}), readBits(Word, {15, 14, 13, 12, 11, 10, 9, 8}))}};
  if ((Word & 0xF) == 0xC)
    return {{MCDisassembler::Success, ln(Word >> 4 & 0xF, Word >> 8)}};
  // The top four bits of SF ought to be 0. If one is set, the word still decodes to the same
  // operand, but with SoftFail.
  if ((Word & 0xF) == 0x4)
    return {{Word & 0xF000 ? MCDisassembler::SoftFail : MCDisassembler::Success,
             sf(readBits(Word, {11, 10, 9, 8, 7, 6, 5, 4}))}};
  return std::nullopt;
}

TEST(Little, TheEncodingIsNumberedFromTheTop) {
  // 18 is 00010010, which mirrored is 01001000 or 0x48, and register 1 mirrored in four bits is 8;
  // the closing 8 marks LI. For LN the same operands stay readable as 0x12 and 1.
  EXPECT_EQ(encode(li(1, 18)), 0x4888u);
  EXPECT_EQ(encode(sf(1)), 0x0804u);
  EXPECT_EQ(encode(sf(0x80)), 0x0014u);
  EXPECT_EQ(encode(ln(1, 18)), 0x121Cu);
}

TEST(Little, FieldsByPositionReadBackWhatTheEncoderWrote) {
  EXPECT_EQ(decode(0x4888), std::pair(MCDisassembler::Success, li(1, 18)));
  EXPECT_EQ(decode(0x121C), std::pair(MCDisassembler::Success, ln(1, 18)));
  // Covers every register with every 8-bit value for both layouts, so a field bit that is swapped
  // or lost in one direction cannot go unnoticed.
  for (const auto Make : {li, ln})
    for (unsigned Reg = 0; Reg != 16; ++Reg)
      for (int64_t Value = 0; Value != 256; ++Value)
        ASSERT_EQ(decode(encode(Make(Reg, Value))),
                  std::pair(MCDisassembler::Success, Make(Reg, Value)))
            << "r" << Reg << ", " << Value;
}

TEST(Little, SoftFailBitsAreNumberedAsTheEncoding) {
  EXPECT_EQ(decode(0x0004), std::pair(MCDisassembler::Success, sf(0)));
  EXPECT_EQ(decode(0xF004), std::pair(MCDisassembler::SoftFail, sf(0)));
  // Only the status is compared, as a failed decode promises nothing about the instruction.
  EXPECT_EQ(decode(0x0001).first, MCDisassembler::Fail);
}

TEST(Little, EveryWordDecodesAsItReads) {
  // Sixteen bits are few enough to try all words. This also finds words that are accepted though
  // they should fail, which round trips from the encoder could not show.
  for (uint64_t Word = 0; Word != 0x10000; ++Word) {
    const auto [Status, MI] = decode(Word);
    if (const auto Expected = expected(Word)) {
      ASSERT_EQ(std::pair(Status, MI), *Expected) << std::hex << "word 0x" << Word;
      // The suspect bits are the ones that the encoder writes as 0.
      ASSERT_EQ(encode(MI), Word & (MI.getOpcode() == Little::SF ? 0x0FFF : 0xFFFF));
    } else {
      ASSERT_EQ(Status, MCDisassembler::Fail) << std::hex << "word 0x" << Word;
    }
  }
}

} // namespace
