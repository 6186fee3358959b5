// The parts of the record model that only backends use: orderings, queries and the field index.

#include "vorn/Rundel/Record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <initializer_list>
#include <memory>
#include <random>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

void addField(Record& R, StringRef Name, const RecTy* Type, const Init* Value) {
  RecordVal Field(Name, Type, false);
  Field.setValue(Value);
  R.addValue(Field);
}

/// A table of int fields of these names, in this order but for the first, which stays the last.
FieldTable tableOf(std::initializer_list<const char*> Names) {
  FieldTable Table;
  for (const char* Name : Names)
    Table.insertBeforeLast(RecordVal(Name, &IntRecTy::Shared, /*FieldPrefix=*/false));
  return Table;
}

/// The names of the fields in order, each checked to be found where it is.
std::vector<std::string> namesOf(const FieldTable& Table) {
  std::vector<std::string> Found;
  for (const RecordVal& Field : Table.getFields()) {
    EXPECT_EQ(Table.find(Field.getNameInit()), &Field) << Field.getName();
    Found.push_back(Field.getName());
  }
  return Found;
}

/// Checks every pair of the names against their order in the list.
template <typename Less>
void expectAscending(const std::vector<std::string>& Names) {
  RecordKeeper Records;
  std::deque<Record> Defs;
  for (const std::string& Name : Names)
    Defs.emplace_back(Name, ArrayRef<SMLoc>(), Records);
  for (size_t I = 0; I != Defs.size(); ++I)
    for (size_t J = 0; J != Defs.size(); ++J)
      EXPECT_EQ(Less()(&Defs[I], &Defs[J]), I < J) << Names[I] << " against " << Names[J];
}

TEST(Orderings, NamesCompareTheirNumbersByValue) {
  expectAscending<LessRecord>({"A", "B9", "B9x", "B10", "C"});
}

TEST(Orderings, RegistersCompareRunCountsThenLettersThenNumbers) {
  expectAscending<LessRecordRegister>({"", "7", "10", "AX", "R", "2B", "R1", "R9", "R01", "R10",
                                       "R99999999999", "XMM2", "YMM0", "R2_HI", "R1_LO", "D1_2",
                                       "D1_10", "D2_1"});
}

TEST(Record, FindsItsFieldsThroughAdditionsAndRemovals) {
  RecordKeeper Records;
  Record R("R", {}, Records);
  std::vector<std::string> Expected = {"NAME"};
  std::mt19937 Random(1);
  for (int Step = 0; Step != 2000; ++Step) {
    const std::string Name = "f" + std::to_string(Random() % 150);
    const auto Known = std::ranges::find(Expected, Name);
    ASSERT_EQ(R.getValue(Name) != nullptr, Known != Expected.end());
    if (Known == Expected.end()) {
      addField(R, Name, &IntRecTy::Shared, UnsetInit::get());
      Expected.insert(Expected.end() - 1, Name);
    } else {
      R.removeValue(Name);
      Expected.erase(Known);
    }
    ASSERT_EQ(R.getValues().size(), Expected.size());
    for (size_t I = 0; I != Expected.size(); ++I)
      ASSERT_EQ(R.getValue(Expected[I]), &R.getValues()[I]);
  }
}

TEST(RecordVal, FieldsOfOneNameKeepTheirOwnTypeAndKeyword) {
  const RecTy* Bits4 = BitsRecTy::get(4);
  const RecordVal Plain("x", Bits4, /*FieldPrefix=*/false);
  const RecordVal Prefixed("x", Bits4, /*FieldPrefix=*/true);
  const RecordVal Int("x", &IntRecTy::Shared, /*FieldPrefix=*/false);
  for (const RecordVal* Field : {&Plain, &Prefixed, &Int})
    EXPECT_EQ(Field->getNameInit(), StringInit::get("x"));
  EXPECT_FALSE(Plain.hasFieldPrefix());
  EXPECT_TRUE(Prefixed.hasFieldPrefix());
  EXPECT_EQ(Plain.getType(), Bits4);
  EXPECT_EQ(Int.getType(), &IntRecTy::Shared);
  EXPECT_EQ(Plain.getValue()->getAsString(), "{ ?, ?, ?, ? }");
  EXPECT_EQ(Int.getValue(), UnsetInit::get());

  // A failed assignment leaves the unset value of the field's own type, and no value.
  RecordVal Field = Plain;
  EXPECT_FALSE(Field.setValue(IntInit::get(5)));
  EXPECT_TRUE(Field.hasValue());
  EXPECT_TRUE(Field.setValue(StringInit::get("five")));
  EXPECT_FALSE(Field.hasValue());
  EXPECT_EQ(Field.getValue(), Plain.getValue());
  std::string Text;
  Field.appendTo(Text);
  EXPECT_EQ(Text, "bits<4> x");
  Field.setValueUnconverted(IntInit::get(3));
  EXPECT_TRUE(Field.hasValue());
  EXPECT_EQ(Field.getValue(), IntInit::get(3));
}

TEST(FieldTable, FindsFieldsAddedAfterAllWereRemoved) {
  FieldTable Fields;
  const auto Add = [&](StringRef Name) {
    Fields.insertBeforeLast(RecordVal(Name, &IntRecTy::Shared, /*FieldPrefix=*/false));
  };
  Add("a");
  Add("b");
  Fields.erase(StringInit::get("b"));
  Fields.erase(StringInit::get("a"));
  ASSERT_TRUE(Fields.getFields().empty());

  Add("c");
  EXPECT_NE(std::as_const(Fields).find(StringInit::get("c")), nullptr);
  EXPECT_NE(Fields.find("c"), nullptr);
  Add("d");
  EXPECT_EQ(Fields.find("c"), &Fields.getFields()[1]);
  EXPECT_EQ(Fields.find("d"), &Fields.getFields()[0]);
}

TEST(FieldTable, CopiesThatShareAnIndexChangeApart) {
  const FieldTable Original = tableOf({"NAME", "a", "b", "c"});

  auto First = std::make_unique<FieldTable>(Original);
  FieldTable Second = Original;
  First->erase(StringInit::get("b"));
  Second.erase(StringInit::get("b")); // takes the index that the first removal left
  Second.insertBeforeLast(RecordVal("d", &IntRecTy::Shared, /*FieldPrefix=*/false));
  FieldTable Third = Original;
  Third.erase(StringInit::get("b")); // the same index again, which the addition must have left be
  First->erase(StringInit::get("a"));
  FieldTable Fourth = *First;
  First.reset();

  EXPECT_EQ(namesOf(Original), (std::vector<std::string>{"a", "b", "c", "NAME"}));
  EXPECT_EQ(namesOf(Second), (std::vector<std::string>{"a", "c", "d", "NAME"}));
  EXPECT_EQ(namesOf(Third), (std::vector<std::string>{"a", "c", "NAME"}));
  EXPECT_EQ(namesOf(Fourth), (std::vector<std::string>{"c", "NAME"}));
  EXPECT_EQ(Fourth.find("a"), nullptr);
  EXPECT_EQ(Second.find("b"), nullptr);
}

TEST(FieldTable, RemovingAtPositionsEndsAsRemovingOneByOne) {
  const FieldTable Original = tableOf({"NAME", "a", "b", "c", "d", "e"});
  const std::vector<const Init*> Removed = {StringInit::get("b"), StringInit::get("d"),
                                            StringInit::get("e")};
  const std::vector<std::string> Left = {"a", "c", "NAME"};

  // The first table finds no index known for the removals, the later ones do; the last is given
  // the names in another order than their positions.
  for (const bool InOrder : {true, true, false}) {
    FieldTable Copy = Original;
    std::vector<const Init*> Order = Removed;
    std::vector<uint32_t> Positions = {1, 3, 4};
    if (!InOrder) {
      std::swap(Order[0], Order[2]);
      std::swap(Positions[0], Positions[2]);
    }
    Copy.erase(Order, Positions);
    EXPECT_EQ(namesOf(Copy), Left);
    for (const Init* Name : Removed)
      EXPECT_EQ(Copy.find(Name), nullptr);
    Copy.insertBeforeLast(RecordVal("f", &IntRecTy::Shared, /*FieldPrefix=*/false));
    EXPECT_EQ(namesOf(Copy), (std::vector<std::string>{"a", "c", "f", "NAME"}));
  }
  EXPECT_EQ(namesOf(Original), (std::vector<std::string>{"a", "b", "c", "d", "e", "NAME"}));
}

TEST(RecordKeeper, WalksDefsInByteOrderOfTheirNames) {
  using namespace std::string_literals;
  // Names that share their first eight or sixteen bytes, end inside a shared block, hold NUL bytes
  // where a shorter name has none, or hold bytes from 128 up; and many of one long prefix.
  std::vector<std::string> Names = {"a",
                                    "a\0"s,
                                    "a\0\0b"s,
                                    "b",
                                    "abcdefgh",
                                    "abcdefg",
                                    "abcdefgh\0"s,
                                    "abcdefghi",
                                    "abcdefghabcdefgh",
                                    "abcdefghabcdefgh1",
                                    "abcdefghabcdefgh\0"s,
                                    "abcdefghabcdefgi",
                                    "\x80",
                                    "\xff\x01",
                                    "Z",
                                    "anonymous",
                                    "anonymous_",
                                    "9"};
  for (int Number = 0; Number != 300; ++Number)
    Names.push_back("anonymous_" + std::to_string(Number));
  // Names around the point where chunks give way to comparing texts.
  for (size_t Size = 60; Size != 74; ++Size) {
    Names.push_back(std::string(Size, 'q'));
    Names.push_back(std::string(Size, 'q') + "\0"s);
    Names.push_back(std::string(Size - 1, 'q') + "r");
  }
  std::vector<std::string> Added = Names;
  std::shuffle(Added.begin(), Added.end(), std::mt19937(7));

  RecordKeeper Records;
  for (const std::string& Name : Added)
    Records.addDef(std::make_unique<Record>(Name, ArrayRef<SMLoc>(), Records));
  std::ranges::sort(Names);
  std::vector<std::string> Walked;
  for (const auto& [Name, Def] : Records.getDefs()) {
    EXPECT_EQ(Name, Def->getName());
    Walked.push_back(Name.str());
  }
  EXPECT_EQ(Walked, Names);
}

TEST(RecordKeeper, WalksDefsThatShareAVeryLongPrefix) {
  using namespace std::string_literals;
  // Names of a few megabytes that differ only at their ends, a prefix among them.
  const std::string Prefix(std::size_t{12} << 20, 'p');
  const std::vector<std::string> Names = {Prefix, Prefix + "a", Prefix + "b", Prefix + "b\0"s};
  RecordKeeper Records;
  for (const std::string& Name : {Names[2], Names[0], Names[3], Names[1]})
    Records.addDef(std::make_unique<Record>(Name, ArrayRef<SMLoc>(), Records));
  std::vector<std::string> Walked;
  for (const auto& Def : std::views::keys(Records.getDefs()))
    Walked.push_back(Def.str());
  EXPECT_TRUE(Walked == Names);
}

TEST(RecordDeathTest, QueriesConvertNothing) {
  RecordKeeper Records;
  Record R("R", {}, Records);
  addField(R, "Bit", &BitRecTy::Shared, BitInit::get(true));
  addField(R, "Open", &BitRecTy::Shared, UnsetInit::get());
  addField(R, "Failed", &IntRecTy::Shared, StringInit::get("no number"));
  addField(R, "Ints", IntRecTy::Shared.getListTy(),
           ListInit::get({IntInit::get(3)}, &IntRecTy::Shared));

  bool Unset = false;
  EXPECT_FALSE(R.getValueAsBitOrUnset("Open", Unset));
  EXPECT_TRUE(Unset);
  EXPECT_TRUE(R.getValueAsBitOrUnset("Bit", Unset));
  EXPECT_FALSE(Unset);

  EXPECT_EXIT(R.getValueAsInt("Bit"), ExitedWithCode(1),
              HasSubstr("Record `R', field `Bit' does not have an int initializer!\n"));
  EXPECT_EXIT(R.getValueAsBit("Open"), ExitedWithCode(1),
              HasSubstr("Record `R', field `Open' does not have a bit initializer!\n"));
  EXPECT_EXIT(R.getValueAsListOfDefs("Ints"), ExitedWithCode(1),
              HasSubstr("Record `R', field `Ints' list is not entirely DefInit!\n"));
  EXPECT_EXIT(R.getValueInit("Failed"), ExitedWithCode(1),
              HasSubstr("Record `R' does not have a field named `Failed'!\n\n"));
}

} // namespace
