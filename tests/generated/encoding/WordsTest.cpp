// Holds the generated decoder and encoder against plain matching of masks and values.

#include "MCCodeEmitter.h"
#include "MCDisassembler.h"

#include <gtest/gtest.h>
#include <bit>
#include <random>

#define GET_INSTRINFO_ENUM
#include "Words-instr-info.inc"
#define GET_SUBTARGETINFO_ENUM
#include "Words-subtarget.inc"

namespace vorn {

// The operand is added before its value is judged, and an odd value rejects the instruction.
// EvenOnly in the model stands for the same rule.
static DecodeStatus decodeEven(MCInst& MI, uint64_t Value, uint64_t, const void*) {
  MI.addOperand(MCOperand::createImm(Value));
  return Value % 2 ? MCDisassembler::Fail : MCDisassembler::Success;
}

struct WordsMCCodeEmitter {
  uint64_t getBinaryCodeForInstr(const MCInst& MI, SmallVectorImpl<MCFixup>& Fixups,
                                 const MCSubtargetInfo& STI) const;
  uint64_t getMachineOpValue(const MCInst&, const MCOperand& Op, auto&&...) const {
    return Op.getImm();
  }
};

#include "Words-emitter.inc"

} // namespace vorn

#include "Words-disassembler.inc"

using namespace vorn;

namespace {

// Tells how an instruction depends on the single feature of this target.
enum Availability { Always, WithFeature, WithoutFeature };

// Describes one instruction independently of the generated tables. Mask marks the fixed bits and
// Value gives their contents. Bits in SoftMask may differ, at the price of a soft failure. Entry k
// of an operand's list names the word bit that holds bit k of the operand.
struct Model {
  unsigned Opcode;
  uint64_t Mask;
  uint64_t Value;
  uint64_t SoftMask;
  Availability Available;
  bool EvenOnly;
  std::vector<std::vector<unsigned>> OperandBits;

  bool accepts(uint64_t Word, bool HasFeature) const {
    // With Mask 0xF0, Value 0x30 and SoftMask 0x10, the words 0x35 and 0x25 are accepted, but 0x75
    // is not. The feature then rules out the instructions meant for the opposite case, and
    // EvenOnly looks at the lowest bit of the first operand.
    return ((Word ^ Value) & Mask & ~SoftMask) == 0 &&
           Available != (HasFeature ? WithoutFeature : WithFeature) &&
           !(EvenOnly && (Word >> OperandBits[0][0] & 1));
  }

  // Gathers each operand bit by bit, so fields that are split or out of order need no special
  // case. The word should have passed accepts before.
  MCInst decode(uint64_t Word) const {
    MCInst MI{Opcode, {}};
    for (const std::vector<unsigned>& Bits : OperandBits) {
      uint64_t Operand = 0;
      for (size_t Index = 0; Index != Bits.size(); ++Index)
        Operand |= (Word >> Bits[Index] & 1) << Index;
      MI.addOperand(MCOperand::createImm(Operand));
    }
    return MI;
  }
};

// Joins a generated decoder table with the models that it has to agree with.
struct InstructionSet {
  const uint8_t* Table;
  unsigned Width;
  std::vector<Model> Instructions;

  /// Of the instructions that accept a word, the one that fixes the most bits.
  const Model* find(uint64_t Word, bool HasFeature) const {
    // Stays null if no instruction accepts the word. On a tie in fixed bits the earlier model is
    // kept, because only a greater count replaces it.
    const Model* Best = nullptr;
    for (const Model& Each : Instructions)
      if (Each.accepts(Word, HasFeature) &&
          (!Best || std::popcount(Each.Mask) > std::popcount(Best->Mask)))
        Best = &Each;
    return Best;
  }

  /// All words if there are few, else words of each instruction and their neighbours.
  std::vector<uint64_t> getWords() const {
    std::vector<uint64_t> Words;
    if (Width <= 16) {
      // The size of the list is also the next word, which gives 0 up to 2^Width - 1.
      while (Words.size() != 1u << Width)
        Words.push_back(Words.size());
      return Words;
    }
    // Seeding with the width makes every run try the same words.
    std::mt19937_64 Random(Width);
    for (const Model& Each : Instructions) {
      // The shift leaves Width random bits. Those under the mask are cleared and replaced by the
      // fixed value, so the word matches this instruction's pattern.
      Words.push_back(Each.Value | (Random() >> (64 - Width) & ~Each.Mask));
      // A copy is needed, since the pushes below may move the storage of the vector.
      const uint64_t Word = Words.back();
      // Each neighbour differs in one bit, so every fixed, soft and operand bit is turned over
      // once.
      for (unsigned Bit = 0; Bit != Width; ++Bit)
        Words.push_back(Word ^ uint64_t{1} << Bit);
    }
    return Words;
  }
};

const InstructionSet Sets[] = {
#include "Words-model.inc"
};

void checkWord(const InstructionSet& Set, uint64_t Word, const MCSubtargetInfo& STI) {
  const Model* Expected = Set.find(Word, STI.getFeatureBits()[Words::Feature]);
  MCInst MI;
  const DecodeStatus Status = decodeInstruction(Set.Table, MI, Word, 0, nullptr, STI);
  // If no model accepts the word, there is no instruction to compare and the check ends with the
  // status.
  if (!Expected) {
    ASSERT_EQ(Status, MCDisassembler::Fail);
    return;
  }
  // These are soft bits that differ from their proper value. For Value 0x30 and SoftMask 0x10, the
  // word 0x25 has suspect bits 0x10. The encoder writes the proper value there, so 0x35 is
  // expected back.
  const uint64_t Suspect = (Word ^ Expected->Value) & Expected->SoftMask;
  ASSERT_EQ(Status, Suspect ? MCDisassembler::SoftFail : MCDisassembler::Success);
  ASSERT_EQ(MI, Expected->decode(Word));

  std::vector<MCFixup> Fixups;
  ASSERT_EQ(WordsMCCodeEmitter().getBinaryCodeForInstr(MI, Fixups, STI), Word ^ Suspect);
}

TEST(Words, DecodeAsTheirMasksSayAndEncodeBack) {
  for (bool HasFeature : {false, true}) {
    const MCSubtargetInfo STI(HasFeature ? FeatureBitset{Words::Feature} : FeatureBitset{});
    for (const InstructionSet& Set : Sets) {
      for (uint64_t Word : Set.getWords()) {
        checkWord(Set, Word, STI);
        // A failed assertion in checkWord only leaves that function. This stops the loops as well,
        // and names the set and word once.
        ASSERT_FALSE(HasFailure()) << "set " << &Set - Sets << ", word 0x" << std::hex << Word;
      }
    }
  }
}

TEST(Words, APseudoInstructionHasNoEncoding) {
  std::vector<MCFixup> Fixups;
  // A pseudo has no bits to write, so the encoder must report it by throwing instead of returning
  // some word.
  EXPECT_THROW(
      WordsMCCodeEmitter().getBinaryCodeForInstr({Words::COPY, {}}, Fixups, MCSubtargetInfo()),
      std::runtime_error);
}

} // namespace
