// Compiles every section of the instruction information, and reads Sampler.rdl back from it.

#include "MCInstrInfo.h"

#include <gmock/gmock.h>

namespace vorn {
namespace Sampler {
// Reads the generated Sampler instruction tables back through one constant instruction info
// object: descriptors, names, properties, operands, named operand positions and the relations
// between instructions. The feature number here and the deprecation function after it are declared
// ahead of the include, because descriptors in the tables refer to them. The tests only look
// things up, so they are independent of each other.
enum { Antique = 5 };
} // namespace Sampler
// The tables hold this function's address, and the test below compares that address without
// calling the function.
bool getEmptyDeprecationInfo(const MCInst& Inst) { return Inst.getNumOperands() == 0; }
} // namespace vorn

#define GET_REGINFO_ENUM
#include "Sampler-register-info.inc"

#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#define GET_INSTRINFO_HEADER
#define GET_INSTRINFO_CTOR_DTOR
#define GET_INSTRINFO_OPERAND_ENUM
#define GET_INSTRINFO_NAMED_OPS
#define GET_INSTRINFO_OPERAND_TYPES_ENUM
#define GET_INSTRMAP_INFO
#include "Sampler-instr-info.inc"

using namespace vorn;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

namespace {

const SamplerGenInstrInfo Info;

TEST(InstrInfo, OpcodesLeadToTheirDescriptorsAndNames) {
  ASSERT_EQ(Info.getNumOpcodes(), Sampler::INSTRUCTION_LIST_END);
  // Descriptors are found by position, so one out of place would describe another instruction.
  for (unsigned Opcode = 0; Opcode != Info.getNumOpcodes(); ++Opcode)
    EXPECT_EQ(Info.get(Opcode).Opcode, Opcode);
  EXPECT_EQ(Info.getName(Sampler::PHI), "PHI");
  EXPECT_EQ(Info.getName(Sampler::IndirectBranch), "IndirectBranch");
  EXPECT_EQ(Info.getName(Sampler::Branch), "Branch"); // Stored as the end of the last one.
}

TEST(InstrInfo, EachFieldSetsItsOwnProperty) {
// Each instruction is named after the property it sets. Comparing the whole mask also catches a
// stray second bit. The shifted one is 64 bits wide, as the 32 properties listed here already fill
// an int.
#define ALONE(Name) EXPECT_EQ(Info.get(Sampler::Name).Properties, 1ULL << MCID::Name)
  // clang-format off
  ALONE(Barrier); ALONE(Bitcast); ALONE(Branch); ALONE(Call); ALONE(CheapAsAMove);
  ALONE(Commutable); ALONE(Compare); ALONE(Convergent); ALONE(ConvertibleTo3Addr); ALONE(DelaySlot);
  ALONE(ExtraDefRegAllocReq); ALONE(ExtraSrcRegAllocReq); ALONE(ExtractSubreg);
  ALONE(FoldableAsLoad); ALONE(HasOptionalDef); ALONE(HasPostISelHook); ALONE(IndirectBranch);
  ALONE(InsertSubreg); ALONE(MayLoad); ALONE(MayStore); ALONE(MoveImm); ALONE(NotDuplicable);
  ALONE(Predicable); ALONE(Pseudo); ALONE(RegSequence); ALONE(Rematerializable); ALONE(Return);
  ALONE(Select); ALONE(Terminator); ALONE(UnmodeledSideEffects); ALONE(UsesCustomInserter);
  ALONE(Variadic);
  // clang-format on
#undef ALONE
}

TEST(InstrInfo, ComplexOperandsAreDescribedPartByPart) {
  using namespace MCOI;
  // Kept as int because the descriptor field also holds -1 for operands without a register class.
  const int GPR = Sampler::GPRRegClassID, CCR = Sampler::CCRRegClassID;
  const MCInstrDesc& Update = Info.get(Sampler::Update);
  EXPECT_EQ(Update.NumDefs, 2);
  // The fields are register class, flags, operand type and constraints. In the third operand, 7 is
  // not a class ID, since the LookupPtrRegClass flag makes it a kind of pointer to look up. In the
  // fourth, the bits from 16 up hold the number of the tied operand: 1 << 16 ties it to operand 1,
  // the second definition. The last two are the parts of one predicate.
  EXPECT_THAT(Update.operands(),
              ElementsAre(FieldsAre(GPR, 0, OPERAND_REGISTER, 1 << EARLY_CLOBBER),
                          FieldsAre(GPR, 0, OPERAND_REGISTER, 0),
                          FieldsAre(7, 1 << LookupPtrRegClass, OPERAND_UNKNOWN, 0),
                          FieldsAre(GPR, 0, OPERAND_UNKNOWN, 1 << 16 | 1 << TIED_TO),
                          FieldsAre(-1, 0, OPERAND_UNKNOWN, 0),
                          FieldsAre(-1, 1 << Predicate, OPERAND_UNKNOWN, 0),
                          FieldsAre(CCR, 1 << Predicate, OPERAND_UNKNOWN, 0)));
  EXPECT_THAT(Info.get(Sampler::HasOptionalDef).operands(),
              ElementsAre(FieldsAre(CCR, 1 << OptionalDef, OPERAND_UNKNOWN, 0)));
}

TEST(InstrInfo, DescriptorsCarryTheRemainingFields) {
  const MCInstrDesc& Update = Info.get(Sampler::Update);
  EXPECT_EQ(Update.Size, 6);
  // Needs 33 bits, so it would not survive being stored in 32.
  EXPECT_EQ(Update.TSFlags, 0x123456789);
  EXPECT_TRUE(Update.has(MCID::Predicable));
  EXPECT_THAT(Update.implicitUses(), ElementsAre(Sampler::FLAGS, Sampler::R0));
  EXPECT_THAT(Update.implicitDefs(), ElementsAre(Sampler::FLAGS));
  EXPECT_THAT(Info.get(Sampler::Test).implicitDefs(), IsEmpty());

  // -1 stands for no deprecating feature.
  EXPECT_EQ(Update.DeprecatingFeature, -1);
  EXPECT_EQ(Info.get(Sampler::ByFeature).DeprecatingFeature, Sampler::Antique);
  EXPECT_EQ(Info.get(Sampler::ByFunction).IsDeprecated, &getEmptyDeprecationInfo);
}

TEST(InstrInfo, OperandsAreFoundByName) {
  using namespace Sampler::OpName;
  // Lists the positions of value, next, address and when, in that order, with -1 for a name the
  // instruction does not have.
  const auto Positions = [](unsigned Opcode) {
    std::vector<int> Found;
    for (const unsigned Name : {value, next, address, when})
      Found.push_back(Sampler::getNamedOperandIdx(Opcode, Name));
    return Found;
  };
  // An operand of several parts is found at its first one: "when" covers operands 5 and 6, and 5
  // is returned.
  EXPECT_THAT(Positions(Sampler::Update), ElementsAre(0, 1, 2, 5));
  EXPECT_THAT(Positions(Sampler::Test), ElementsAre(2, -1, -1, 0));
  EXPECT_THAT(Positions(Sampler::TestAgain), ElementsAre(2, -1, -1, 0));
  EXPECT_THAT(Positions(Sampler::Unlisted), ElementsAre(-1, -1, -1, -1));
}

TEST(InstrInfo, RelationsLeadFromTheKeyColumnOnly) {
  using namespace Sampler;
  // Goes through every opcode, so that instructions in other columns, such as AddImm, are shown to
  // lead nowhere.
  for (int Opcode = 0; Opcode != INSTRUCTION_LIST_END; ++Opcode) {
    const int Word = Opcode == AddReg ? AddImm : Opcode == SubReg ? SubImm : -1;
    // There are two kinds of absence. SubReg has a row but no long form, which gives UINT16_MAX;
    // an opcode that is no key gives -1.
    const int Long = Opcode == AddReg ? AddImmLong : Opcode == SubReg ? UINT16_MAX : -1;
    EXPECT_EQ(getImmediateForm(Opcode), Word);
    EXPECT_EQ(getForm(Opcode, Source_imm, Width_word), Word);
    EXPECT_EQ(getForm(Opcode, Source_imm, Width_long), Long);
    EXPECT_EQ(getForm(Opcode, Source_mem, Width_word), -1);
    EXPECT_EQ(getMemoryForm(Opcode), -1);
  }
}

} // namespace
