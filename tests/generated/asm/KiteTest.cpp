// Runs the generated matcher on statements whose operands are separated by blanks.

#include "MCInstrInfo.h"
#include "MCTargetAsmParser.h"

#include <gtest/gtest.h>
#include <cctype>
#include <sstream>

#define GET_SUBTARGETINFO_ENUM
#include "Kite-subtarget.inc"
#define GET_REGINFO_ENUM
#include "Kite-register-info.inc"
#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#include "Kite-instr-info.inc"

using namespace vorn;

namespace {

#define GET_REGISTER_MATCHER
#define GET_SUBTARGET_FEATURE_NAME
#include "Kite-asm-matcher.inc"

using SMLoc = int;
constexpr auto Imm = MCOperand::createImm;
const MCOperand R0 = MCOperand::createReg(Kite::R0), R1 = MCOperand::createReg(Kite::R1),
                R2 = MCOperand::createReg(Kite::R2), R3 = MCOperand::createReg(Kite::R3);

// Adds to the base operand the predicates for this target's operand classes, and a form that the
// base cannot hold: an address made of several parts.
struct KiteOperand : MCParsedAsmOperand {
  using MCParsedAsmOperand::MCParsedAsmOperand;

  // With isDigit this ranks immediates: 9 is both a digit and a byte, 10 is only a byte and 256 is
  // neither. The three "li" statements in PrefersTheNarrowestOperands rest on these limits.
  bool isByte() const { return isImm() && getImm() < 256; }
  bool isDigit() const { return isImm() && getImm() < 10; }
  bool isAddress() const { return !Address.empty(); }
  // Count is the number of parts that the instruction wants, two for "r2+4" and three for
  // "r2+4+5". Asking for more parts than were parsed throws from at().
  void addAddressOperands(MCInst& Inst, unsigned Count) const {
    for (unsigned Part = 0; Part != Count; ++Part)
      Inst.addOperand(Address.at(Part));
  }
  // Statements here have no source positions, so every operand reports the same one.
  SMLoc getStartLoc() const { return 0; }

  // Stays empty for registers, immediates and tokens, which is how isAddress tells them from an
  // address.
  std::vector<MCOperand> Address;
};

// Splits a statement into operands, hands them to the generated matcher and keeps the outcome in
// public fields for the tests to read. The generated code is compiled as members of this class, so
// it can reach the private hooks further down, such as convertShift, countMatch and Warning.
class KiteAsmParser : public MCTargetAsmParser {
public:
  // The handwritten code takes the first value left to targets, and the generated diagnostics are
  // listed after it in the same enumeration.
  enum {
    Match_LoadsZero = FirstTargetMatchCode,
#define GET_OPERAND_DIAGNOSTIC_TYPES
#include "Kite-asm-matcher.inc"
  };

#define GET_ASSEMBLER_HEADER
#include "Kite-asm-matcher.inc"

  // The features are used twice: as they are in STI, and turned into the matcher's own feature set
  // by ComputeAvailableFeatures. Variant selects the dialect for each later match.
  explicit KiteAsmParser(FeatureBitset Features = {}, unsigned Variant = 0)
      : STI(Features), Variant(Variant) {
    InitKiteMCInstrInfo(&MII);
    setAvailableFeatures(ComputeAvailableFeatures(Features));
  }

  // The first word becomes the mnemonic operand. Each later word is first offered to the custom
  // operand parser and is read by parseWord only on MatchOperand_NoMatch. Parsed, Inst and
  // ErrorInfo then describe this statement, while NumMatches and NumWarnings keep adding up over
  // calls.
  unsigned match(const char* Statement, bool InlineAsm = false) {
    Parsed.clear();
    // The words go into a member because the custom parser receives only the operand list and must
    // find the current word by itself. Testing for an empty list first matters, since Parsed[0]
    // does not exist until the mnemonic is in.
    for (std::istringstream Words(Statement); Words >> Word;)
      if (Parsed.empty() ||
          MatchOperandParserImpl(Parsed, Parsed[0]->getToken()) == MatchOperand_NoMatch)
        Parsed.push_back(std::make_unique<KiteOperand>(parseWord()));
    return MatchInstructionImpl(Parsed, Inst, ErrorInfo, InlineAsm, Variant);
  }

  OperandVector Parsed;
  MCInst Inst;
  uint64_t ErrorInfo = 0;
  unsigned NumMatches = 0;
  unsigned NumWarnings = 0;

private:
  // Tries a register name, then a number, and takes what is left as a token. So "r1" is a
  // register, "7" an immediate, and "[" or "r1+4" a token.
  KiteOperand parseWord() const {
    // Register number 0 means that no name matched, so it can serve as the false case.
    if (const unsigned Reg = MatchRegisterName(Word))
      return KiteOperand(MCOperand::createReg(Reg));
    // Only the first character decides, so a word with a leading minus sign becomes a token.
    return std::isdigit(Word[0]) ? KiteOperand(Imm(std::stoi(Word))) : KiteOperand(Word);
  }

  /// Reads "r1+4", or "r1+4+5".
  OperandMatchResultTy parseAddress(OperandVector& Operands) {
    size_t Plus = Word.find('+');
    // Nothing has been pushed yet at this point, so match can still read the same word in the
    // plain way.
    if (Plus == Word.npos)
      return MatchOperand_NoMatch;
    auto Operand = std::make_unique<KiteOperand>(MCOperand());
    // The part before the first plus is looked up as a register name and always becomes the first
    // part of the address.
    Operand->Address = {MCOperand::createReg(MatchRegisterName(Word.substr(0, Plus)))};
    // For "r1+4+5" the first round passes "4+5" to stoi, which stops at the plus and gives 4. The
    // search then goes on behind that plus, finds the next one and gives 5.
    for (; Plus != Word.npos; Plus = Word.find('+', Plus + 1))
      Operand->Address.push_back(Imm(std::stoi(Word.substr(Plus + 1))));
    // The parser itself appends the operand, which is why match must not push another after
    // success.
    Operands.push_back(std::move(Operand));
    return MatchOperand_Success;
  }

  /// A scale that is left out is 1.
  void convertShift(MCInst& Shift, const OperandVector& Operands) {
    // "shl 3 r1 4" gives 3, r1, 4. In "shl r1 4" the first operand is a register, so the first
    // scale becomes 1. In "shl 3 r1" the last operand is the register, so the last scale becomes
    // 1.
    const auto Scale = [](const auto& Op) { return Imm(Op->isImm() ? Op->getImm() : 1); };
    Shift.addOperand(Scale(Operands[1]));
    // The register comes directly after the mnemonic if the first scale is left out, and one place
    // later otherwise.
    Operands[Operands[1]->isReg() ? 1 : 2]->addRegOperands(Shift, 1);
    Shift.addOperand(Scale(Operands.back()));
  }

  // Looks at the finished instruction, because the rule joins opcode and operand: LD must not have
  // R0 as its first operand. The code returned here reaches the caller of match, as the "ld r0
  // r2+4" case expects.
  unsigned checkTargetMatchPredicate(MCInst& Candidate) override {
    if (Candidate.getOpcode() == Kite::LD && Candidate.getOperand(0) == R0)
      return Match_LoadsZero;
    return Match_Success;
  }

  // The total is checked against the number of statements in expectMatches.
  void countMatch(MCInst&) { ++NumMatches; }
  const MCSubtargetInfo& getSTI() const { return STI; }
  KiteAsmParser& getParser() { return *this; }
  // Only the number of warnings is kept; their place and text are dropped.
  void Warning(SMLoc, const std::string&, ArrayRef<SMLoc>) { ++NumWarnings; }

  MCInstrInfo MII;
  MCSubtargetInfo STI;
  unsigned Variant;
  // The word being read, set by match and used by parseWord and parseAddress.
  std::string Word;
};

#define GET_MATCHER_IMPLEMENTATION
#include "Kite-asm-matcher.inc"

using Matches = std::initializer_list<std::pair<const char*, MCInst>>;

// The parser is taken by value and callers pass a temporary, so each table starts with a match
// count of zero.
void expectMatches(KiteAsmParser Parser, Matches Cases) {
  for (const auto& [Statement, Inst] : Cases) {
    EXPECT_EQ(Parser.match(Statement), Parser.Match_Success) << Statement;
    EXPECT_EQ(Parser.Inst, Inst) << Statement;
  }
  // One successful match per statement is expected in total, so a match hook that is skipped or
  // run twice shows up here even if the instructions are right.
  EXPECT_EQ(Parser.NumMatches, Cases.size());
}

TEST(Kite, PrefersTheNarrowestOperands) {
  // Several instructions share a mnemonic and could take the same statement. The value 9 would fit
  // all three forms of "li", yet LI3 has to win; 256 is left with LI1 only.
  const Matches Cases = {
      {"li r1 9", {Kite::LI3, {R1, Imm(9)}}},
      {"li r1 10", {Kite::LI2, {R1, Imm(10)}}},
      {"li r1 256", {Kite::LI1, {R1, Imm(256)}}},
      {"neg r2", {Kite::NEG2, {R2}}},
      {"neg r3", {Kite::NEG1, {R3}}},
      {"neg acc", {Kite::NEG3, {}}},
      {"mov r1 r2", {Kite::MOV, {R1, R2}}},
  };
  expectMatches(KiteAsmParser(), Cases);
}

TEST(Kite, BuildsEveryKindOfOperand) {
  // The expected lists can be longer than the statements, because ties and aliases supply
  // operands. "inc r2" names one register and yields two operands, "adc r1 r2" yields four, and
  // "top 5" brings R3 and R2 with it.
  const Matches Cases = {
      {"out [ 7 ] $ '\"", {Kite::OUT, {Imm(7), Imm(0)}}},
      {"out open 7 ] $ '\"", {Kite::OUT, {Imm(7), Imm(0)}}},
      {"ld r1 r2+4", {Kite::LD, {R1, R2, Imm(4)}}},
      // One render method for an operand of three parts, after one of two.
      {"ld3 r1 r2+4+5 r3", {Kite::LD3, {R1, R2, Imm(4), Imm(5), R3}}},
      // Ties.
      {"inc r2", {Kite::INC, {R2, R2}}},
      {"sum 1 2 r3 r1", {Kite::SUM, {Imm(1), Imm(2), R3, R1, R1}}},
      {"put r0+8 r1", {Kite::PUT, {R0, Imm(8), R1, R1}}},
      {"adc r0 r1 r2", {Kite::ADC, {R0, R1, R2, R1}}},
      {"adc r1 r2", {Kite::ADC, {R2, R1, R2, R1}}},
      // Optional operands.
      {"shl 3 r1 4", {Kite::SHL, {Imm(3), R1, Imm(4)}}},
      {"shl r1 4", {Kite::SHL, {Imm(1), R1, Imm(4)}}},
      {"shl 3 r1", {Kite::SHL, {Imm(3), R1, Imm(1)}}},
      // Aliases.
      {"clear r2", {Kite::LI1, {R2, Imm(-1)}}},
      {"top 5", {Kite::LD, {R3, R2, Imm(5)}}},
      {"idle", {Kite::NEG1, {MCOperand::createReg(0)}}},
      {"bump r1", {Kite::INC, {R1, R1}}},
      {"twice r1", {Kite::SHL, {Imm(2), R1, Imm(0)}}},
  };
  expectMatches(KiteAsmParser(), Cases);
}

TEST(Kite, FollowsTheFeatures) {
  // The same "times r1" must become NEG2, MUL2 or DIV in these three tables, depending only on the
  // features that the parser is built with.
  const Matches Bare = {{"mul r1", {Kite::MUL1, {R1}}}, {"times r1", {Kite::NEG2, {R1}}}};
  const Matches Tiny = {{"mul r1", {Kite::MUL2, {R1}}}, {"times r1", {Kite::MUL2, {R1}}}};
  const Matches Large = {{"times r1", {Kite::DIV, {R1}}},
                         {"xch r0+1 r1 r2+3", {Kite::XCH, {R0, Imm(1), R1, R2, Imm(3)}}}};
  expectMatches(KiteAsmParser(), Bare);
  expectMatches(KiteAsmParser({Kite::Wide, Kite::Tiny}), Tiny);
  expectMatches(KiteAsmParser({Kite::Wide}), Large);

  KiteAsmParser Parser({Kite::Wide, Kite::Tiny});
  // DIV is reachable with Wide alone, as the Large table shows, so adding Tiny is what takes it
  // away. ErrorInfo then holds the missing feature, which can be turned into its name.
  EXPECT_EQ(Parser.match("div r1"), Parser.Match_MissingFeature);
  EXPECT_STREQ(getSubtargetFeatureName(Parser.ErrorInfo), "a large core");
  // Checked before "old" is matched, so that the one warning counted afterwards must come from
  // that statement.
  EXPECT_EQ(Parser.NumWarnings, 0u);
  EXPECT_EQ(Parser.match("old"), Parser.Match_Success);
  EXPECT_EQ(Parser.NumWarnings, 1u);
}

TEST(Kite, ReadsASecondDialect) {
  // The second dialect writes the operands of MOV the other way round: "copy r3 r0" gives R0
  // first, then R3.
  const Matches Cases = {{"copy r3 r0", {Kite::MOV, {R0, R3}}},
                         {"neg acc", {Kite::NEG3, {}}},
                         {"times r1", {Kite::INC, {R1, R1}}}};
  expectMatches(KiteAsmParser({}, 1), Cases);
  // A mnemonic is valid per dialect: "mov" belongs to variant 0 and is unknown in variant 1.
  EXPECT_TRUE(KiteAsmParser().mnemonicIsValid("mov", 0));
  EXPECT_FALSE(KiteAsmParser().mnemonicIsValid("mov", 1));
}

TEST(Kite, TellsWhatIsWrong) {
  KiteAsmParser Parser;
  // The third column depends on the code. For a bad operand it is the index in Parsed, where the
  // mnemonic is 0: "mov r0" reports 2, the place of the operand that is not there, and "mov r0 r1
  // r2" reports 3, the first one too many. For missing features it is their mask, and all ones
  // means there is no such detail.
  const std::tuple<const char*, unsigned, uint64_t> Cases[] = {
      {"copy r3 r0", Parser.Match_MnemonicFail, ~0ULL},
      {"mov r3 r3", Parser.Match_InvalidOperand, 1},
      {"mov r0 r0", Parser.Match_InvalidOperand, 2},
      {"mov r0", Parser.Match_InvalidOperand, 2},
      {"mov r0 r1 r2", Parser.Match_InvalidOperand, 3},
      {"neg pc", Parser.Match_InvalidOperand, 1},
      {"clear r3", Parser.Match_InvalidOperand, 1},
      {"out [ 7 ] $ '\" 1", Parser.Match_InvalidOperand, 6},
      {"sum 1 256 r3 r1", Parser.Match_NotAByte, 2},
      {"div r1", Parser.Match_MissingFeature, Feature_HasWide | Feature_HasRoom},
      {"ld r0 r2+4", Parser.Match_LoadsZero, ~0ULL},
      // The custom parser is not called at other positions, nor without the features.
      {"ld r1+4 r2+4", Parser.Match_InvalidOperand, 1},
      {"xch r0+1 r1 r2+3", Parser.Match_InvalidOperand, 1},
  };
  // One parser runs all rows, so ErrorInfo must be set anew each time. The "ld r0 r2+4" row, for
  // example, follows one that leaves a feature mask behind.
  for (const auto& [Statement, Code, Info] : Cases) {
    EXPECT_EQ(Parser.match(Statement), Code) << Statement;
    EXPECT_EQ(Parser.ErrorInfo, Info) << Statement;
  }
  // An address is not expected as the first operand of "ld", so parseAddress is not asked and
  // parseWord makes "r1+4" a token.
  Parser.match("ld r1+4");
  EXPECT_TRUE(Parser.Parsed[1]->isToken());
}

TEST(Kite, NumbersTheOperandsOfInlineAssembly) {
  KiteAsmParser Parser({Kite::Wide});
  ASSERT_EQ(Parser.match("xch r0+1 r1 r2+3", true), Parser.Match_Success);
  // For inline assembly the matcher sets the opcode but adds no operands. It notes in each parsed
  // operand a constraint and the index of its first machine operand.
  EXPECT_EQ(Parser.Inst, (MCInst{Kite::XCH, {}}));
  std::ostringstream Map;
  // The mnemonic is skipped, as it is no operand of the instruction.
  for (const auto& Operand : Parser.Parsed | std::views::drop(1))
    Map << Operand->Constraint << Operand->MCOperandNum << ' ';
  // The first address fills machine operands 0 and 1, so the register is number 2 and the second
  // address starts at 3.
  EXPECT_EQ(Map.str(), "m0 r2 m3 ");

  ASSERT_EQ(Parser.match("ld3 r1 r2+4+5 r3", true), Parser.Match_Success);
  Map.str("");
  for (const auto& Operand : Parser.Parsed | std::views::drop(1))
    Map << Operand->Constraint << Operand->MCOperandNum << ' ';
  // Here the address has three parts, numbers 1 to 3, which moves the last register to 4.
  EXPECT_EQ(Map.str(), "r0 m1 r4 ");

  // A custom converter builds the operands itself, so none are numbered.
  ASSERT_EQ(Parser.match("shl 3 r1 4", true), Parser.Match_Success);
  EXPECT_EQ(Parser.Inst, (MCInst{Kite::SHL, {}}));
}

TEST(Kite, KnowsOddNames) {
  EXPECT_EQ(MatchRegisterName("r3"), Kite::R3);
  // "zero" is only an alternative name, so the lookup of primary names answers 0, meaning no
  // register.
  EXPECT_EQ(MatchRegisterName("zero"), 0u);
  EXPECT_EQ(MatchRegisterAltName("zero"), Kite::R0);
  EXPECT_EQ(MatchRegisterAltName("one"), Kite::R1);
  // A register can have more than one alternative name, and names with quotes and backslashes have
  // to survive being written into generated source.
  EXPECT_EQ(MatchRegisterAltName("it's\\\""), Kite::R1);
  EXPECT_EQ(MatchRegisterAltName(""), 0u);

  StringRef Mnemonic = "'\"";
  // The alias is applied in place: the variable itself is changed to the other spelling.
  applyMnemonicAliases(Mnemonic, 0, 0);
  EXPECT_EQ(Mnemonic, "\\\"");
}

} // namespace
