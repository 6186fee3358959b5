// Regular expressions: against the C library on the syntax that both share, and by hand for errors,
// groups, back references and limits.

#include "Dice.h"
#include "Regex/Engine.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/Regex.h"

#include <gtest/gtest.h>
#include <regex.h>
#include <optional>
#include <vector>

using namespace vorn;

namespace {

/// Where a match starts and ends.
using Extent = std::optional<std::pair<long, long>>;

/// What the C library finds in each of the texts; nothing if it refuses the pattern.
std::vector<Extent> matchOnHost(const std::string& Pattern, unsigned Flags,
                                const std::vector<std::string>& Texts) {
  const int HostFlags = (Flags & Regex::BasicRegex ? 0 : REG_EXTENDED) |
                        (Flags & Regex::IgnoreCase ? REG_ICASE : 0) |
                        (Flags & Regex::Newline ? REG_NEWLINE : 0);
  std::vector<Extent> Results;
  regex_t Compiled;
  if (regcomp(&Compiled, Pattern.c_str(), HostFlags) != 0)
    return Results;
  for (const std::string& Text : Texts) {
    Results.emplace_back();
    if (regmatch_t Match; regexec(&Compiled, Text.c_str(), 1, &Match, 0) == 0)
      Results.back() = {Match.rm_so, Match.rm_eo};
  }
  regfree(&Compiled);
  return Results;
}

/// Writes random patterns that POSIX gives a meaning.
class PatternWriter {
public:
  PatternWriter(Dice& Roll, bool IsBasic) : Roll(Roll), IsBasic(IsBasic) {}

  std::string pattern(unsigned Depth = 0) {
    // C libraries are not to be trusted with anchors inside repetitions.
    std::string Text = Depth == 0 && Roll.oneIn(4) ? "^" : "";
    for (unsigned Left = 1 + Roll.below(3); Left != 0; --Left) {
      Text += atom(Depth);
      Text += repetition();
    }
    if (Depth == 0 && Roll.oneIn(4))
      Text += '$';
    return !IsBasic && Roll.oneIn(4) ? Text + '|' + pattern(Depth) : Text;
  }

private:
  std::string special(const char* Mark) const { return std::string(IsBasic ? "\\" : "") + Mark; }

  std::string atom(unsigned Depth) {
    constexpr const char* Atoms[] = {"a", "a",    "b",    "b",      "B",          "\\.",
                                     ".", "[ab]", "[^a]", "[b-c.]", "[[:upper:]]"};
    if (Depth < 2 && Roll.oneIn(4))
      return special("(") + pattern(Depth + 1) + special(")");
    return Atoms[Roll.below(std::size(Atoms))];
  }

  std::string repetition() {
    constexpr const char* Bounds[] = {"2", "0,", "2,", "0,1", "0,2", "1,3", "2,3"};
    if (Roll.oneIn(2))
      return "";
    if (Roll.oneIn(3))
      return special("{") + Bounds[Roll.below(std::size(Bounds))] + special("}");
    return std::string(1, "*+?"[IsBasic ? 0 : Roll.below(3)]);
  }

  Dice& Roll;
  const bool IsBasic;
};

TEST(Regex, AgreesWithTheCLibrary) {
  Dice Roll;
  for (int Round = 0; Round != 1500; ++Round) {
    const unsigned Flags = Roll.oneIn(2) ? 0 : Roll.below(8);
    const std::string Pattern = PatternWriter(Roll, Flags & Regex::BasicRegex).pattern();
    std::vector<std::string> Texts(12);
    for (std::string& Text : Texts)
      Text = Roll.text(Flags & Regex::Newline ? "aabbB.\n" : "aabbBc.", 8);
    const auto Expected = matchOnHost(Pattern, Flags, Texts);
    ASSERT_EQ(Expected.size(), Texts.size()) << Pattern;

    Regex Ours(Pattern, Flags);
    for (size_t I = 0; I != Texts.size(); ++I) {
      Extent Actual;
      if (SmallVector<StringRef, 4> Groups; Ours.match(Texts[I], &Groups)) {
        const long Start = Groups[0].data() - Texts[I].data();
        Actual = {Start, Start + Groups[0].size()};
      }
      ASSERT_EQ(Actual, Expected[I]) << Pattern << " with flags " << Flags << " on " << Texts[I];
      ASSERT_EQ(Ours.match(Texts[I]), Actual.has_value()) << Pattern << " on " << Texts[I];
    }
  }
}

TEST(Regex, CharacterClassesAgreeWithTheCLibrary) {
  std::vector<std::string> Characters;
  for (int Code = 1; Code != 256; ++Code)
    Characters.emplace_back(1, static_cast<char>(Code));
  for (const std::string Class : {"alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower",
                                  "print", "punct", "space", "upper", "xdigit"}) {
    const std::string Pattern = "[[:" + Class + ":]]";
    const auto Expected = matchOnHost(Pattern, 0, Characters);
    Regex Ours(Pattern);
    for (size_t I = 0; I != Characters.size(); ++I)
      ASSERT_EQ(Ours.match(Characters[I]), Expected.at(I).has_value()) << Class << ' ' << I + 1;
  }
}

TEST(Regex, ReportsTheFirstError) {
  struct Case {
    RegexStatus Status;
    std::vector<StringRef> Extended;
    std::vector<StringRef> Basic;
  };
  const Case Cases[] = {
      {VORN_REG_OK,
       {"()", "x{y", "x}", "$*", "x{255}", "[]-]"},
       {"\\(\\)", "*", "^*", "x|+(", "x^*"}},
      {VORN_REG_ECOLLATE, {"[[.pq.]]", "[[=pq=]]", "[[=-=]]", "[[..]]"}, {}},
      {VORN_REG_ECTYPE, {"[[:word:]]", "[[:alpha]]", "[[:]"}, {}},
      {VORN_REG_EESCAPE, {"x\\"}, {"x\\"}},
      {VORN_REG_ESUBREG, {"\\1", "(x\\1)", "(x)\\2"}, {"\\(x\\)\\2"}},
      {VORN_REG_EBRACK, {"[", "[]", "[^]", "[x-", "[[:", "[[:alpha", "[[.x]", "[[="}, {}},
      {VORN_REG_EPAREN, {"(", "(x", ")", "x)", "(x))"}, {"\\(x", "x\\)", "x\\}"}},
      {VORN_REG_EBRACE, {"x{2", "x{2,y"}, {"x\\{2}"}},
      {VORN_REG_BADBR, {"x{256}", "x{4,3}", "x{2y}", "x{99999999999}"}, {"x\\{,2\\}"}},
      {VORN_REG_ERANGE, {"[9-0]", "[a-c-e]", "[\xe9-z]"}, {}},
      {VORN_REG_BADRPT, {"*", "x|+", "(?x)", "x*?", "^*", "{2}", "x{2}{3}"}, {"x**", "\\{2\\}"}},
      {VORN_REG_EEMPTY, {"", "x|", "|x", "(x||y)", "(x|)", "x{0}"}, {""}},
  };
  for (const auto& [Status, Extended, Basic] : Cases) {
    for (const StringRef Pattern : Extended)
      EXPECT_EQ(Regex(Pattern).getStatus(), Status) << Pattern;
    for (const StringRef Pattern : Basic)
      EXPECT_EQ(Regex(Pattern, Regex::BasicRegex).getStatus(), Status) << "basic " << Pattern;
  }

  Regex Broken("(");
  EXPECT_FALSE(Broken.match("("));
  EXPECT_EQ(Broken.getStatus(), VORN_REG_BADPAT);
}

/// The match and its groups with commas between them and "-" for a group that took no part.
std::string groups(StringRef Pattern, StringRef Text, unsigned Flags) {
  SmallVector<StringRef, 4> Groups;
  if (!Regex(Pattern, Flags).match(Text, &Groups))
    return "no match";
  return join(Groups, ",", [](StringRef Group) { return Group.data() ? Group : "-"; });
}

TEST(Regex, FindsGroups) {
  struct Case {
    StringRef Pattern, Text, Expected;
    unsigned Flags = 0;
  };
  const Case Cases[] = {
      {"(LD)|(ST)", "xST", "ST,-,ST"},
      {"(x*)(xy)*y", "xxyy", "xxyy,x,xy"},
      {"(x|xy)(z|yzw)(w*)", "xyzw", "xyzw,xy,z,w"},
      {"([0-9])+", "R123", "123,3"},
      {"(x|xy|yz)+", "xyz", "xyz,yz"},
      {"(x*)*y", "y", "y,"},
      {"(x){0}y(.){1,3}", "xypq", "ypq,-,q"},
      // Brackets and boundaries that the C library does not share.
      {"[[.zero.]-[.nine.][=low-line=][.DEL.][.US.]]+", "r0_9\x7f\x1f:", "0_9\x7f\x1f"},
      {"[!--]+", "a!,-.", "!,-"},
      {"[[:<:]]r.", "_r1 r2", "r2"},
      {"r.[[:>:]]", "r10 r2,", "r2"},
      {"r[[:>:]]$", "r", "r"},
      {{"x\0y", 3}, {"x\0y", 3}, {"x\0y", 3}},
      {"\\(x$\\)", "x$x", "x,x", Regex::BasicRegex},
      {"x$^y", "x$^y", "x$^y", Regex::BasicRegex},
      // Back references.
      {"^(ADD|SUB)_\\1$", "ADD_ADD", "ADD_ADD,ADD"},
      {"^(ADD|SUB)_\\1$", "ADD_SUB", "no match"},
      {"^(A)B?\\1", "AA", "AA,A"},
      {"(a*)b|\\1", "c", "no match"},
      {"(.+)\\1", "xabcabcab", "abcabc,abc"},
      {"((.)\\2)+\\1", "xxyyyyz", "xxyyyy,yy,y"},
      {"(^x)\\1", "xx", "xx,x"},
      {"(x){0}\\1y", "xy", "no match"},
      {"\\(.\\)\\1*y", "xzzzy", "zzzy,z", Regex::BasicRegex},
  };
  for (const auto& [Pattern, Text, Expected, Flags] : Cases)
    EXPECT_EQ(groups(Pattern, Text, Flags), Expected) << Pattern << " on " << Text;
}

TEST(Regex, BacktrackingAgreesWithScanning) {
  Dice Roll;
  for (int Round = 0; Round != 300; ++Round) {
    const std::string Pattern = "()(" + PatternWriter(Roll, false).pattern() + ")";
    const std::string Text = Roll.text("abB", 4);
    // The reference is to an empty group: it changes the method but not the match.
    EXPECT_EQ(StringRef(groups(Pattern + "\\1", Text, 0)).split(',').first,
              StringRef(groups(Pattern, Text, 0)).split(',').first)
        << Pattern << " on " << Text;
  }
}

TEST(Regex, RefusesWhatWouldExhaustMemoryStackOrTime) {
  const auto Nested = [](size_t Depth) {
    return std::string(Depth, '(') + 'x' + std::string(Depth, ')');
  };
  EXPECT_TRUE(Regex(Nested(1000) + "\\1").match("xx"));
  EXPECT_EQ(Regex(Nested(1001)).getStatus(), VORN_REG_ESPACE);
  EXPECT_EQ(Regex(std::string(1000000, '(')).getStatus(), VORN_REG_ESPACE);
  EXPECT_EQ(Regex("(((a{255}){255}){255}){255}").getStatus(), VORN_REG_ESPACE);
  EXPECT_TRUE(Regex("(x)((){255}){255}\\1").match("xx"));

  Regex Exponential("^((x*)*)*(y|z)\\3");
  EXPECT_FALSE(Exponential.match(std::string(40, 'x') + "yz"));
  EXPECT_TRUE(Exponential.gaveUp());
}

TEST(Regex, AsksOnlyWhetherItMatchesWhenNoGroupIsWanted) {
  // The longest candidate takes too long to decide, but any candidate that matches will do.
  Regex Either("^A|^(A*)*B\\1C");
  const std::string Text = std::string(40, 'A') + "B" + std::string(41, 'A') + "C";
  EXPECT_TRUE(Either.match(Text));
  EXPECT_FALSE(Either.gaveUp());

  // Where the longest match is asked for, an undecided longer candidate leaves it unknown.
  SmallVector<StringRef, 4> Groups;
  EXPECT_FALSE(Either.match(Text, &Groups));
  EXPECT_TRUE(Either.gaveUp());

  // An alternative that takes too long does not use up the steps of the next one, whether that
  // matches a shorter candidate or the same.
  for (const char* Pattern :
       {"^(A*)*B\\1C|^A", "^(A*)*B\\1C|^A+BA+C", "^(A*)*B\\1C|(A*)*B\\2C|^A+B"}) {
    Regex Late(Pattern);
    EXPECT_TRUE(Late.match(Text)) << Pattern;
    EXPECT_FALSE(Late.gaveUp()) << Pattern;
  }

  // Too costly means that no alternative answered within its steps.
  Regex None("^(A*)*B\\1C|^(A*)*B\\2C|^A+BA+D");
  EXPECT_FALSE(None.match(Text));
  EXPECT_TRUE(None.gaveUp());
}

TEST(RegexEngine, HonoursTheFlagsThatRegexDoesNotOffer) {
  vorn_regex_t Handle;
  ASSERT_EQ(vorn_regcomp(&Handle, "^x$", VORN_REG_EXTENDED), VORN_REG_OK);
  EXPECT_EQ(vorn_regexec(&Handle, "x", 0, nullptr, VORN_REG_NOTBOL), VORN_REG_NOMATCH);
  EXPECT_EQ(vorn_regexec(&Handle, "x", 0, nullptr, VORN_REG_NOTEOL), VORN_REG_NOMATCH);

  vorn_regmatch_t Matches[2] = {{2, 3}, {7, 7}};
  ASSERT_EQ(vorn_regexec(&Handle, "..x..", 2, Matches, VORN_REG_TEXT_RANGE), VORN_REG_OK);
  EXPECT_EQ(std::tuple(Matches[0].rm_so, Matches[0].rm_eo, Matches[1].rm_so), std::tuple(2, 3, -1));

  ASSERT_EQ(vorn_regcomp(&Handle, "[*", VORN_REG_LITERAL | VORN_REG_NOSUB), VORN_REG_OK);
  EXPECT_EQ(vorn_regexec(&Handle, "x[*", 1, nullptr, 0), VORN_REG_OK);
  vorn_regfree(&Handle);
  EXPECT_EQ(vorn_regexec(&Handle, "x[*", 0, nullptr, 0), VORN_REG_BADPAT);
  EXPECT_EQ(vorn_regcomp(&Handle, "x", VORN_REG_LITERAL | VORN_REG_EXTENDED), VORN_REG_EARGUMENT);
}

TEST(RegexEngine, CopiesWithinBounds) {
  char Copy[4] = "old";
  EXPECT_EQ(vorn_strlcpy(Copy, "longer", 0), 6U);
  EXPECT_STREQ(Copy, "old");
  EXPECT_EQ(vorn_strlcpy(Copy, "longer", sizeof(Copy)), 6U);
  EXPECT_STREQ(Copy, "lon");
}

} // namespace
