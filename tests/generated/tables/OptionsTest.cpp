// Reads the rows of the option example back as a C++ compiler sees them.

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

enum Flag { Hidden = 1, AffectsOutput = 2 };

#define PREFIX(Name, Texts) const char* const Name[] = Texts;
#include "Packer-opt-parser-defs.inc"
#undef PREFIX

struct Row {
  const char* const* Prefixes;
  std::string Name, ID, Kind, Group, Alias;
  const char* AliasArgs;
  int Flags, NumArgs;
  const char* Help;
  const char* MetaVar;
};

const Row Rows[] = {
#define OPTION(Prefixes, Name, ID, Kind, Group, Alias, ...) \
  {Prefixes, Name, #ID, #Kind, #Group, #Alias, __VA_ARGS__},
#include "Packer-opt-parser-defs.inc"
};

using Texts = std::vector<std::string>;

const Row& find(const std::string& ID) {
  for (const Row& Candidate : Rows)
    if (Candidate.ID == ID)
      return Candidate;
  throw std::out_of_range(ID);
}

Texts getAliasArguments(const Row& Option) {
  Texts Arguments;
  for (const char* Next = Option.AliasArgs; *Next; Next += Arguments.back().size() + 1)
    Arguments.push_back(Next);
  return Arguments;
}

TEST(Options, TheLongestSpellingComesFirst) {
  Texts Spellings;
  for (const Row& Option : Rows)
    for (auto Prefix = Option.Prefixes; Prefix && *Prefix; ++Prefix)
      Spellings.push_back(*Prefix + Option.Name + " " + Option.Kind);
  EXPECT_EQ(Spellings, (Texts{"--fastest Flag", "--fast Flag", "--favour Separate", "-help Flag",
                              "--help Flag", "-o Separate", "-o Joined"}));
}

TEST(Options, TextsComeBackAsWritten) {
  EXPECT_STREQ(find("output").Help, "Write to <file> in place of \"a.pack\"");
  EXPECT_STREQ(find("output").MetaVar, "<file>");
  EXPECT_STREQ(find("favour").Help, "What to favour,\n\tand how much");
  EXPECT_STREQ(find("tuning").Help, "Trade time for size");
  EXPECT_EQ(find("fast").Help, nullptr);
  EXPECT_EQ(getAliasArguments(find("fast")), (Texts{"speed", "2"}));
  EXPECT_EQ(getAliasArguments(find("fastest")), (Texts{"speed", "9"}));
}

TEST(Options, GroupsPassOnTheirFlags) {
  const Row& Fastest = find("fastest");
  EXPECT_EQ(Fastest.Group, "tuning");
  EXPECT_EQ(Fastest.Alias, "favour");
  EXPECT_EQ(Fastest.Flags, Hidden | AffectsOutput);
  EXPECT_EQ(find("favour").NumArgs, 2);
}

} // namespace
