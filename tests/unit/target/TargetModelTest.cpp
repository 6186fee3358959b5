// The parts of the target model that need no description: value types, assembly variants and the
// reading of a field from many records.

#include "Target/CodeGenTarget.h"
#include "Target/RepeatedField.h"
#include "vorn/Rundel/Record.h"

#include <gtest/gtest.h>
#include <regex>

using namespace vorn;

namespace {

TEST(ValueTypes, KindAndSizeFollowFromTheName) {
  // Group 2 is the number of elements, 3 the kind and 4 the bits of one element. A name such as
  // MVT::v4i32 gives 4 * 32 = 128 bits.
  const std::regex Numeric("MVT::(v([0-9]+))?(i|f|ppcf)([0-9]+)");
  for (int Number = 0; Number != 128; ++Number) {
    if (!MVT::isValidNumber(Number))
      continue;
    const MVT VT = static_cast<MVT::SimpleValueType>(Number);
    const std::string Name = getEnumName(VT.SimpleTy);
    std::smatch Parts;
    const bool IsNumeric = std::regex_match(Name, Parts, Numeric);
    EXPECT_EQ(VT.isVector(), IsNumeric && Parts[1].matched) << Name;
    EXPECT_EQ(VT.isInteger(), IsNumeric && Parts[3] == "i") << Name;
    EXPECT_EQ(VT.isFloatingPoint(), IsNumeric && Parts[3] != "i") << Name;
    // The one type that has a size although its name does not follow the pattern.
    EXPECT_EQ(VT.hasSize(), IsNumeric || VT == MVT::x86mmx) << Name;
    if (IsNumeric) {
      const unsigned Elements = Parts[1].matched ? std::stoul(Parts[2]) : 1;
      EXPECT_EQ(VT.getSizeInBits(), Elements * std::stoul(Parts[4])) << Name;
    }
  }
}

std::string flatten(StringRef Text, unsigned Variant) {
  // The record is there only to give errors a name, here 'MOVE'.
  RecordKeeper Records;
  const Record Owner("MOVE", {}, Records);
  return CodeGenInstruction::FlattenAsmStringVariants(Text, Variant, &Owner);
}

TEST(AssemblyVariants, EachGroupGivesOneAlternative) {
  // A variant past the last alternative gives nothing, so ~0u turns "x{a|b}y" into "xy". Braces
  // after "$" or a backslash open no group, and the backslashes are kept. Groups do not nest: the
  // outer one of "a{b|c{d|e}}f" is split at every bar, which makes "c{d" alternative 1.
  const struct {
    const char* Text;
    unsigned Variant;
    const char* Flat;
  } Cases[] = {
      {"{ld|load}{.w|}\t$a", 0, "ld.w\t$a"},
      {"{ld|load}{.w|}\t$a", 1, "load\t$a"},
      {"x{a|b}y", ~0u, "xy"},
      {"${a:low} \\{b|c\\}", 1, "${a:low} \\{b|c\\}"},
      {"{a\\}|b}", 0, "a\\}"},
      {"{${a}|${b}}", 1, "${b}"},
      {"a{b|c{d|e}}f", 1, "ac{df"},
  };
  for (const auto& [Text, Variant, Flat] : Cases)
    EXPECT_EQ(flatten(Text, Variant), Flat) << Text;
}

TEST(AssemblyVariants, AnUnclosedGroupIsAnError) {
  // The only closing brace ends the inner group, so the outer one stays open. The call ends the
  // process, which is why it runs as a death test.
  EXPECT_EXIT(flatten("a{b|{c}", 0), testing::ExitedWithCode(1),
              "Unclosed '\\{' in the assembly string of 'MOVE'");
}

void addBit(Record& R, StringRef Name, const Init* Value) {
  RecordVal Field(Name, &BitRecTy::Shared, false);
  Field.setValue(Value);
  R.addValue(Field);
}

TEST(RepeatedField, FindsTheFieldWhereverEachRecordHasIt) {
  RecordKeeper Records;
  // First holds a before b, Second holds b before a, and Third has no a. A position that fits one
  // record is thus wrong for another.
  Record First("First", {}, Records), Second("Second", {}, Records), Third("Third", {}, Records);
  addBit(First, "a", BitInit::get(true));
  addBit(First, "b", BitInit::get(false));
  addBit(Second, "b", BitInit::get(true));
  addBit(Second, "a", UnsetInit::get());
  addBit(Third, "b", BitInit::get(false));

  const RepeatedField A("a"), B("b");
  bool Unset = false;
  // The same two objects serve both rounds, so the second starts after they have been used on
  // records with other layouts.
  for (int Round = 0; Round != 2; ++Round) {
    EXPECT_TRUE(A.getBit(&First));
    EXPECT_FALSE(B.getBit(&First));
    EXPECT_TRUE(B.getBit(&Second));
    // An unset field gives false and sets the flag. The next query of a field with a value has to
    // clear it again.
    EXPECT_FALSE(A.getBitOrUnset(&Second, Unset));
    EXPECT_TRUE(Unset);
    EXPECT_TRUE(A.getBitOrUnset(&First, Unset));
    EXPECT_FALSE(Unset);
    EXPECT_EQ(A.find(&Third), nullptr);
    EXPECT_FALSE(B.getBit(&Third));
  }
  // What the record's own query refuses is reported by it.
  EXPECT_EXIT(A.getBit(&Third), testing::ExitedWithCode(1),
              "Record `Third' does not have a field named `a'");
  // Unlike getBitOrUnset(), getBit() has no way to report an unset value and ends the program.
  EXPECT_EXIT(A.getBit(&Second), testing::ExitedWithCode(1),
              "Record `Second', field `a' does not have a bit initializer");
}

} // namespace
