// Views of text, twines and the helpers around them.

#include "Dice.h"
#include "vorn/ADT/SmallString.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"

#include <gmock/gmock.h>
#include <optional>
#include <vector>

using namespace vorn;
using testing::ElementsAre;

namespace {

TEST(StringRef, ClampsPositionsAndExcludesTheBackwardLimit) {
  const StringRef Text = "a.b.c";
  EXPECT_EQ(Text.substr(9), "");
  EXPECT_EQ(Text.slice(3, 1), "");
  EXPECT_EQ(Text.slice(2, 9), "b.c");
  // Position 3 is itself a dot but lies outside the search, so the dot at 1 is found. With a limit
  // of 0 nothing is left to search, as the next check shows.
  EXPECT_EQ(Text.find_last_of(".", 3), 1U);
  EXPECT_EQ(Text.find_last_not_of(".", 0), StringRef::npos);
  EXPECT_EQ(Text.trim("a.c"), "b");
  EXPECT_EQ(Text.trim("abc."), "");
  // The characters next to A and Z and a byte above 127 stay as they are; only ASCII letters
  // change.
  EXPECT_EQ(StringRef("@AZ[\xc9").lower(), "@az[\xc9");
  EXPECT_DEATH(Text[5], "Invalid index");
}

TEST(StringRef, OrdersRunsOfDigitsByLengthFirst) {
  // A longer run of digits comes later whatever its value, so 007 follows 10 and R01 follows R2.
  // The order of this array is the expected order.
  const StringRef Ascending[] = {"",   "9",   "10",  "007", "R",  "R1", "R1a",
                                 "R2", "R01", "R10", "R11", "R_", "r",  "\xe9"};
  for (const StringRef& Left : Ascending) {
    // Both refer into the same array, so comparing their addresses gives the expected sign: -1 if
    // Left stands earlier, 0 for the same element, 1 otherwise.
    for (const StringRef& Right : Ascending)
      EXPECT_EQ(Left.compare_numeric(Right), (&Left > &Right) - (&Left < &Right)) << Left << Right;
  }
}

unsigned distanceByDefinition(StringRef A, StringRef B, unsigned ReplacementCost) {
  if (A.empty() || B.empty())
    return A.size() + B.size();
  // Tries deleting, inserting and replacing the first character. The time grows exponentially, so
  // the texts must stay short.
  return std::min({distanceByDefinition(A.drop_front(), B, ReplacementCost) + 1,
                   distanceByDefinition(A, B.drop_front(), ReplacementCost) + 1,
                   distanceByDefinition(A.drop_front(), B.drop_front(), ReplacementCost) +
                       (A[0] == B[0] ? 0 : ReplacementCost)});
}

TEST(StringRef, EditDistanceMeetsItsDefinition) {
  Dice Roll;
  for (int Round = 0; Round != 300; ++Round) {
    const std::string A = Roll.text("abc", 6), B = Roll.text("abc", 6);
    ASSERT_EQ(StringRef(A).edit_distance(B, true), distanceByDefinition(A, B, 1));
    // A replacement at cost 2 is no better than a deletion and an insertion, which is the same as
    // allowing none.
    ASSERT_EQ(StringRef(A).edit_distance(B, false), distanceByDefinition(A, B, 2));
  }
  // The real distance is above the limit of 2, and the answer is then the limit plus one.
  EXPECT_EQ(StringRef("include").edit_distance("version", true, 2), 3U);
}

TEST(StringRef, ParsesUnsignedIntegers) {
  // An empty optional stands for a text that must be refused. Radix 0 takes the base from the
  // prefix, so 052 is octal and 09 is no number.
  const std::pair<StringRef, std::optional<uint64_t>> Cases[] = {
      {"0", 0},     {"42", 42},   {"0x2a", 42},
      {"0X2A", 42}, {"0b110", 6}, {"0B1", 1},
      {"0o52", 42}, {"052", 42},  {"18446744073709551615", UINT64_MAX},
      {"", {}},     {"0x", {}},   {"18446744073709551616", {}},
      {"09", {}},   {"0O7", {}},  {"-1", {}},
      {"+1", {}},   {" 1", {}},   {"1z", {}},
  };
  for (const auto& [Text, Expected] : Cases) {
    uint64_t Value = 0;
    // getAsInteger returns true on failure.
    EXPECT_EQ(Text.getAsInteger(0, Value) ? std::nullopt : std::optional(Value), Expected) << Text;
  }
  uint32_t Narrow = 0;
  EXPECT_TRUE(StringRef("4294967296").getAsInteger(10, Narrow));
  // An explicit radix of 10 gives a leading zero no meaning, so the value is ten and not eight.
  EXPECT_FALSE(StringRef("010").getAsInteger(10, Narrow));
  EXPECT_EQ(Narrow, 10U);
}

// Puts each piece in angle brackets, so that empty pieces can be seen in the result.
std::string pieces(StringRef Text, auto Separator, int MaxSplit, bool KeepEmpty) {
  SmallVector<StringRef, 4> Pieces;
  Text.split(Pieces, Separator, MaxSplit, KeepEmpty);
  return join(Pieces, "", [](StringRef Piece) { return ("<" + Piece + ">").str(); });
}

TEST(StringRef, Splits) {
  EXPECT_EQ(pieces("x,,y,", ',', -1, true), "<x><><y><>");
  EXPECT_EQ(pieces("x,,y,", ',', -1, false), "<x><y>");
  // The one split allowed is spent on the empty piece in front, which is then dropped, and the
  // rest stays whole.
  EXPECT_EQ(pieces(",x,y", ',', 1, false), "<x,y>");
  EXPECT_EQ(pieces("x:::y", "::", -1, true), "<x><:y>");
  EXPECT_EQ(pieces("", ',', -1, true), "<>");
  EXPECT_THAT(StringRef("k=v=w").split('='), testing::Pair("k", "v=w"));
  EXPECT_THAT(StringRef("k").split('='), testing::Pair("k", ""));
}

TEST(StringExtras, TokensAndLists) {
  EXPECT_THAT(getToken(" \tadd r1"), testing::Pair("add", " r1"));
  EXPECT_THAT(getToken(";;", ";"), testing::Pair("", ""));
  SmallVector<StringRef, 4> Tokens;
  SplitString(";a;;bc;", Tokens, ";");
  EXPECT_THAT(Tokens, ElementsAre("a", "bc"));
  EXPECT_EQ(join(std::vector<std::string>{"", "b", ""}, ", "), ", b, ");
  EXPECT_EQ(utohexstr(0) + ' ' + utohexstr(UINT64_MAX - 5), "0 FFFFFFFFFFFFFFFA");
}

TEST(Twine, RendersEveryKindOfPiece) {
  const SmallString<2> Vector("vector");
  // A twine refers to its pieces without owning them, so it is rendered within the same full
  // expression that creates the temporaries.
  EXPECT_EQ((Twine("") + "text " + std::string("string ") + (StringRef("view!", 4) + ' ' + Vector) +
             Twine(INT64_MIN) + ' ' + Twine(UINT64_MAX) + ' ' + Twine::hex(0xbeef))
                .str(),
            "text string view vector-9223372036854775808 18446744073709551615 beef");
  // A null twine makes the whole concatenation null, and the text around it is lost.
  EXPECT_EQ(("a" + Twine::null() + "b").str(), "");
}

TEST(Twine, CopiesOnlyWhenItMust) {
  const std::string Text = "whole";
  SmallString<8> Buffer;
  // The empty pieces drop out and leave a single one, so the result points at the original
  // characters and Buffer is not needed.
  EXPECT_EQ((Twine() + StringRef(Text) + "").toStringRef(Buffer).data(), Text.data());
  EXPECT_EQ(Twine(Text).toNullTerminatedStringRef(Buffer).data(), Text.data());
  // The character after "who" is an l and not a terminator, so the text has to be copied into
  // Buffer.
  EXPECT_STREQ(Twine(StringRef(Text).drop_back(2)).toNullTerminatedStringRef(Buffer).data(), "who");
  // The terminator is not counted in the size.
  EXPECT_EQ(Buffer.size(), 3U);
}

} // namespace
