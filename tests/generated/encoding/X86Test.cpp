// Walks the generated X86 tables for instructions that the GNU assembler has encoded.

#include "X86Decoder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#define GET_INSTRINFO_ENUM
#include "X86-instr-info.inc"

using namespace vorn;

namespace {

#include "X86-disassembler.inc"

/// Decodes one instruction. It knows the first eight registers, and no addresses with an index.
class Decoder {
public:
  // Keeps a reference to the bytes, which therefore have to outlive the decoder.
  Decoder(const std::vector<uint8_t>& Bytes, bool Is64Bit)
      : Bytes(Bytes), Attributes(Is64Bit * Mode64) {}

  // The prefixes settle the opcode map and the attributes, the attributes select a context, and
  // the opcode selects a decision in it. Has to run once before readOperands, which continues from
  // the position, opcode and ModRM byte that are left here.
  InstrUID findInstruction() {
    readPrefixes();
    Opcode = read(1);
    static constexpr const ContextDecision* Maps[] = {
        &x86DisassemblerOneByteOpcodes, &x86DisassemblerTwoByteOpcodes,
        &x86DisassemblerThreeByte38Opcodes, &x86DisassemblerThreeByte3AOpcodes};
    const ModRMDecision& Decision =
        Maps[Map]->ByContext[x86DisassemblerContexts[Attributes]].ByOpcode[Opcode];
    // A decision with a single entry does not depend on a ModRM byte, so none is consumed and
    // ModRM stays 0.
    if (Decision.Type != MODRM_ONEENTRY)
      ModRM = read(1);
    return modRMTable[Decision.FirstEntry + getEntry(Decision.Type)];
  }

  // Operands are read in table order, and displacements and immediates take their bytes as they
  // are met. The order of the calls is thus the order of the bytes.
  std::string readOperands(InstrUID UID) {
    std::string Text;
    for (OperandSpecifier Operand : x86OperandSets[x86DisassemblerInstrSpecifiers[UID].OperandSet])
      if (Operand.Encoding != ENCODING_NONE)
        Text += (Text.empty() ? "" : " ") + readOperand(Operand);
    return Text;
  }

  bool isAtEnd() const { return Position == Bytes.size(); }

private:
  // Together these bits form the index into x86DisassemblerContexts, so the values must agree with
  // that table. EvexL is multiplied by a two-bit length and so also covers 0x400, which has no
  // name of its own.
  enum : unsigned {
    Mode64 = 0x1,
    F3 = 0x2,
    F2 = 0x4,
    W = 0x8,
    OpSize = 0x10,
    Vex = 0x40,
    VexL = 0x80,
    Evex = 0x100,
    EvexL = 0x200,
    Masked = 0x800,
    Zeroing = 0x1000,
  };

  // Puts the lowest byte first: 34 12 reads as 0x1234. Size 0 gives 0 without moving, and reading
  // past the end throws from at().
  uint64_t read(unsigned Size) {
    uint64_t Value = 0;
    for (unsigned Index = 0; Index != Size; ++Index)
      Value |= uint64_t{Bytes.at(Position++)} << 8 * Index;
    return Value;
  }

  // Moves on only if the byte matches. The increment then yields a nonzero position, which makes
  // the whole expression true.
  bool accept(uint8_t Byte) { return Bytes.at(Position) == Byte && ++Position; }

  // Accepts each prefix at most once and in this fixed order. Afterwards Position is at the
  // opcode.
  void readPrefixes() {
    Attributes |= accept(0x66) * OpSize;
    Attributes |= accept(0xF3) * F3;
    Attributes |= accept(0xF2) * F2;
    Attributes |= accept(0x48) * W;
    if (accept(0xC5)) {
      // The C5 form has no field for the map and always means the one behind 0F.
      Map = 1;
      Attributes |= Vex | (readVectorByte() & 4 ? VexL : 0u);
    } else if (accept(0x62)) {
      Map = read(1) & 3;
      Attributes |= Evex | (readVectorByte() & 0x80 ? W : 0u);
      const unsigned Last = read(1);
      // For a last byte of 0xC9 the mask is 1, the length bits are 2 and the top bit is set, which
      // adds 0x400, Masked and Zeroing.
      Mask = Last & 7;
      Attributes |= (Last >> 5 & 3) * EvexL | (Mask != 0) * Masked | (Last >> 7) * Zeroing;
    } else if (accept(0x0F)) {
      // If neither 38 nor 3A follows, the next byte is left unread, as it is already the opcode.
      Map = accept(0x38) ? 2 : accept(0x3A) ? 3 : 1;
    }
  }

  /// Reads the byte with vvvv and the implied prefix.
  unsigned readVectorByte() {
    static constexpr unsigned Implied[] = {0, OpSize, F3, F2};
    const unsigned Byte = read(1);
    Attributes |= Implied[Byte & 3];
    // The register number is stored inverted. In 0x71 the four bits are 1110, which gives register
    // 1, and the low two bits imply the 66 prefix.
    VVVV = ~Byte >> 3 & 15;
    return Byte;
  }

  /// Mod 1 has a byte, mod 2 four.
  uint64_t readDisplacement() {
    static constexpr unsigned Sizes[] = {0, 1, 4};
    // Mod 3 has no entry in the table, so this may only be called for a memory operand.
    return read(Sizes[ModRM >> 6]);
  }

  // Turns ModRM into an offset from the decision's first entry. For 0xD1, a register form with reg
  // 2 and rm 1, SPLITRM gives 1, SPLITREG 8 + 2 = 10, and SPLITMISC 8 + 17 = 25.
  unsigned getEntry(ModRMDecisionType Type) const {
    const bool IsRegister = ModRM >= 0xC0;
    switch (Type) {
      case MODRM_ONEENTRY:
        return 0;
      case MODRM_SPLITRM:
        return IsRegister;
      case MODRM_SPLITREG:
        return IsRegister * 8 + (ModRM >> 3 & 7);
      case MODRM_SPLITMISC:
        return IsRegister ? 8 + (ModRM & 63) : ModRM >> 3 & 7;
      default:
        return ModRM;
    }
  }

  std::string readOperand(OperandSpecifier Operand) {
    using std::to_string;
    switch (Operand.Encoding) {
      case ENCODING_DUP:
        return "=" + to_string(Operand.Type - TYPE_DUP0);
      case ENCODING_REG:
        return "r" + to_string(ModRM >> 3 & 7);
      // The distance from ENCODING_RM is the power of two by which the stored displacement is
      // scaled: two steps further, a stored 1 means 4.
      case ENCODING_RM ... ENCODING_RM_CD64:
        if (ModRM >= 0xC0)
          return "r" + to_string(ModRM & 7);
        return "[r" + to_string(ModRM & 7) + "+" +
               to_string(readDisplacement() << (Operand.Encoding - ENCODING_RM)) + "]";
      case ENCODING_VVVV:
        return "r" + to_string(VVVV);
      case ENCODING_WRITEMASK:
        return "k" + to_string(Mask);
      // These forms have no ModRM field for the register; it is in the low three bits of the
      // opcode.
      case ENCODING_RB ... ENCODING_RO:
      case ENCODING_Rv:
        return "r" + to_string(Opcode & 7);
      // The distance from ENCODING_IB gives the size as a power of two, from 1 to 8 bytes.
      case ENCODING_IB ... ENCODING_IO:
        return to_string(read(1 << (Operand.Encoding - ENCODING_IB)));
      // The size of this immediate depends on the prefix: two bytes with OpSize, else four.
      case ENCODING_Iv:
        return to_string(read(Attributes & OpSize ? 2 : 4));
      default:
        return "?";
    }
  }

  const std::vector<uint8_t>& Bytes;
  size_t Position = 0;
  unsigned Attributes;
  unsigned Map = 0;
  unsigned Opcode = 0;
  unsigned ModRM = 0;
  unsigned VVVV = 0;
  unsigned Mask = 0;
};

TEST(X86, DecodesWhatTheAssemblerEncodes) {
  const struct {
    const char* Text;
    bool Is64Bit;
    std::vector<uint8_t> Bytes;
    InstrUID UID; ///< 0 if the example does not have the instruction.
    std::string Operands;
  } Samples[] = {
#include "X86-model.inc"
  };
  for (const auto& [Text, Is64Bit, Bytes, UID, Operands] : Samples) {
    SCOPED_TRACE(Text);
    Decoder Instruction(Bytes, Is64Bit);
    // Has to hold before the operands are read, since they are described by the instruction found.
    ASSERT_EQ(Instruction.findInstruction(), UID);
    EXPECT_EQ(Instruction.readOperands(UID), Operands);
    // Leftover bytes mean that some operand was read too short. Without an instruction nothing
    // says how long it is, so the check is waived.
    EXPECT_TRUE(UID == 0 || Instruction.isAtEnd());
  }
}

} // namespace
