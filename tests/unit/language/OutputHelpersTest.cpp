// The exact layout of the banner, the string matcher and the offset tables, at their edges, and how
// the description's texts are written into literals, comments and identifiers.

#include "SequenceToOffsetTable.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Rundel/StringMatcher.h"
#include "vorn/Rundel/StringToOffsetTable.h"
#include "vorn/Support/raw_ostream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

template <typename WriteFn>
std::string capture(WriteFn Write) {
  std::string Text;
  raw_string_ostream OS(Text);
  Write(OS);
  return OS.str();
}

std::string repeat(const std::string& Text, unsigned Count) {
  return Count == 0 ? "" : Text + repeat(Text, Count - 1);
}

std::string framed(const std::string& Text) {
  return "|* " + Text + std::string(74 - Text.size(), ' ') + " *|\n";
}

TEST(Banner, CutsTheDescriptionIntoFullLines) {
  const std::string Top = "/*===- Rundel'erated file " + repeat("-", 39) + "*- C++ -*-===*\\\n";
  const std::string Bottom = framed("") + framed("Automatically generated file, do not edit!") +
                             framed("") + "\\*===" + repeat("-", 70) + "===*/\n\n";
  const std::string Full = repeat("word ", 14) + "half";
  const std::pair<std::string, std::string> Cases[] = {
      {"", framed("")},
      {"Short", framed("Short")},
      {Full, framed(Full)},
      {Full + "s", framed(Full) + framed("s")},
      {Full + Full, framed(Full) + framed(Full)},
  };
  for (const auto& [Description, Lines] : Cases)
    EXPECT_EQ(capture([&](raw_ostream& OS) { emitSourceFileHeader(Description, OS << "Before"); }),
              "Before" + Top + framed("") + Lines + Bottom);
}

std::string matcherText(const std::vector<StringMatcher::StringPair>& Matches) {
  return capture([&](raw_ostream& OS) { StringMatcher("S", Matches, OS).Emit(1); });
}

TEST(StringMatcher, OrdersByLengthAndUnsignedByte) {
  EXPECT_EQ(matcherText({}), "");
  EXPECT_EQ(matcherText({{"ld\xe9z", "high;"}, {"ldbz", "one;\n\nthree;\n"}, {"", "none;"}}),
            "    switch (S.size()) {\n"
            "    default: break;\n"
            "    case 0:\t // 1 string to match.\n"
            "      none;\t // \"\"\n"
            "    case 4:\t // 2 strings to match.\n"
            "      if (memcmp(S.data()+0, \"ld\", 2))\n"
            "        break;\n"
            "      switch (S[2]) {\n"
            "      default: break;\n"
            "      case 'b':\t // 1 string to match.\n"
            "        if (S[3] != 'z')\n"
            "          break;\n"
            "        one;\t // \"ldbz\"\n"
            "        \n"
            "        three;\n"
            "      case '\xe9':\t // 1 string to match.\n"
            "        if (S[3] != 'z')\n"
            "          break;\n"
            "        high;\t // \"ld\xe9z\"\n"
            "      }\n"
            "      break;\n"
            "    }\n");
}

TEST(StringMatcher, RefusesEqualStrings) {
  EXPECT_EXIT(matcherText({{"ld", "a;"}, {"st", "b;"}, {"ld", "c;"}}), ExitedWithCode(1),
              HasSubstr("error:Duplicate string 'ld' in string matcher"));
}

TEST(StringToOffsetTable, SharesWholeStringsAndBreaksLinesBetweenEscapes) {
  const std::string Long = repeat("a", 70);
  StringToOffsetTable Table;
  EXPECT_EQ(Table.GetOrAddStringOffset(Long), 0u);
  EXPECT_EQ(Table.GetOrAddStringOffset("a", /*AppendZero=*/false), 71u);
  EXPECT_EQ(Table.GetOrAddStringOffset("aa"), 72u);
  EXPECT_EQ(Table.GetOrAddStringOffset("a"), 71u);

  EXPECT_EQ(capture([&](raw_ostream& OS) { Table.EmitString(OS); }),
            "    \"" + Long + "\\000\"\n    \"aaa\\000\"");
  EXPECT_EQ(capture([&](raw_ostream& OS) { Table.EmitCharArray(OS); }),
            repeat(" " + repeat(" 'a',", 15) + "\n", 4) + " " + repeat(" 'a',", 10) +
                " '\\000', 'a', 'a', 'a', '\\000',\n \n");
}

std::string sequenceText(const std::vector<std::string>& Sequences) {
  SequenceToOffsetTable<std::string> Table;
  for (const std::string& Sequence : Sequences)
    Table.add(Sequence);
  Table.layout();
  return capture([&](raw_ostream& OS) { Table.emit(OS << Table.size() << '\n', printChar); });
}

TEST(SequenceToOffsetTable, SharesSuffixesInAnyOrderOfAddition) {
  EXPECT_EQ(sequenceText({}), "0\n");
  EXPECT_EQ(sequenceText({""}), "1\n  /* 0 */ 0,\n");

  std::vector<std::string> Sequences = {"", " x", "a\x80", "rx", "x"};
  do {
    EXPECT_EQ(sequenceText(Sequences),
              "9\n"
              "  /* 0 */ 32, 'x', 0,\n"
              "  /* 3 */ 'r', 'x', 0,\n"
              "  /* 6 */ 'a', 128, 0,\n");
  } while (std::ranges::next_permutation(Sequences).found);
}

TEST(OutputText, LiteralsEscapeTheirQuoteBackslashesAndControlBytes) {
  struct Case {
    std::string Text;
    char Quote;
    std::string Spelled;
  };
  const Case Cases[] = {
      {"", '"', ""},
      {"plain\ttext \xc3\xa9", '"', "plain\ttext \xc3\xa9"},
      {"a\"b'c", '"', "a\\\"b'c"},
      {"a\"b'c", '\'', "a\"b\\'c"},
      {"back\\", '"', "back\\\\"},
      {"two\nlines\r", '"', "two\\nlines\\r"},
      // Octal escapes take three digits, so that a digit after them stays a character.
      {std::string("\x01") + "7", '"', "\\0017"},
      {std::string("\0\x1b\x7f", 3), '\'', "\\000\\033\\177"},
  };
  for (const auto& [Text, Quote, Spelled] : Cases)
    EXPECT_EQ(escapeForLiteral(Text, Quote), Spelled) << Text;
}

TEST(OutputText, CommentsNeitherEndEarlyNorJoinTheNextLine) {
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},
      {"a */ b", "a *\\/ b"},
      {"**/", "**\\/"},
      {"mid\\dle", "mid\\dle"},
      {"end\\", "end"},
      {"end\\ \t\\ ", "end"},
      {"\\\\", ""},
      {"*/\\", "*\\/"},
      {"blanks  ", "blanks  "},
      {"*a*b*", "*a*b*"},
      {"two\nlines\r", "two\\nlines\\r"},
      {"a\\\n", "a\\\\n"},
  };
  for (const auto& [Text, Quoted] : Cases)
    EXPECT_EQ(escapeForComment(Text), Quoted) << Text;
}

TEST(OutputText, IdentifiersAreWordsThatAreNoKeywords) {
  for (const char* Name : {"_", "a1", "_Z9", "Union", "thisx", "xor_eq_"})
    EXPECT_TRUE(isCppIdentifier(Name)) << Name;
  for (const char* Name :
       {"", "1r", "this", "union", "xor_eq", "co_await", "a-b", "a b", "\xc3\xa9"})
    EXPECT_FALSE(isCppIdentifier(Name)) << Name;
}

TEST(OutputText, AScopeRefusesTheSecondEntryOfANameAndNamesTheFirst) {
  NameScope Scope;
  Scope.reserve("NoRegister", "the first entry of the register enumeration");
  Scope.declare("DecoderTableNx48", nullptr, "namespace 'Nx' at width 48");
  EXPECT_TRUE(Scope.contains("DecoderTableNx48"));
  EXPECT_FALSE(Scope.contains("DecoderTableNx4"));
  EXPECT_EXIT(Scope.declare("DecoderTableNx48", nullptr, "namespace 'Nx4' at width 8"),
              testing::ExitedWithCode(1),
              "'DecoderTableNx48' is written for both namespace 'Nx' at width 48 and namespace "
              "'Nx4' at width 8");
  EXPECT_EXIT(Scope.declare("NoRegister", nullptr, "register 'NoRegister'"),
              testing::ExitedWithCode(1),
              "'NoRegister' is written for both the first entry of the register enumeration and "
              "register 'NoRegister'");
}

} // namespace
