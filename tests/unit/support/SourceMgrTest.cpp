// Lines and columns, and the parts of a diagnostic that no input makes the generator print.

#include "vorn/Support/SourceMgr.h"
#include "vorn/Support/raw_ostream.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <numeric>
#include <random>

using namespace vorn;

namespace {

/// Collects text, and claims to be a terminal with colours if asked to.
class Screen : public raw_ostream {
public:
  // Unbuffered, so each write reaches Text at once and report() can read it without a flush.
  explicit Screen(bool HasColors) : raw_ostream(/*Unbuffered=*/true), HasColors(HasColors) {}
  bool has_colors() const override { return HasColors; }

  std::string Text;

private:
  void write_impl(const char* Data, size_t Size) override { Text.append(Data, Size); }
  uint64_t current_pos() const override { return Text.size(); }

  bool HasColors;
};

class Diagnostics : public testing::Test {
protected:
  /// Adds a buffer, to which offsets refer from now on.
  void load(StringRef Text, StringRef Name = "in", SMLoc IncludeLoc = {}) {
    // Earlier buffers stay in Manager. Only ID moves on, so at() and range() point into the newest
    // one.
    ID = Manager.AddSourceBuffer(MemoryBuffer::copyToNewBuffer(Text, Name), IncludeLoc);
  }

  // Offset may equal the size of the text, as the end of the text is a place that can be reported
  // too.
  SMLoc at(size_t Offset) const {
    return SMLoc::fromPointer(Manager.getMemoryBuffer(ID)->getTextStart() + Offset);
  }
  SMRange range(size_t Start, size_t End) const { return {at(Start), at(End)}; }

  std::string report(SMLoc Loc, const std::vector<SMRange>& Ranges = {},
                     const std::vector<SMFixIt>& FixIts = {}, bool HasColors = false) const {
    Screen OS(HasColors);
    Manager.PrintMessage(OS, Manager.GetMessage(Loc, SourceMgr::DiagError, "m", Ranges, FixIts));
    return OS.Text;
  }

  SourceMgr Manager;
  // Set by load(), which has to run before at() or range() is used.
  unsigned ID = 0;
};

TEST_F(Diagnostics, LinesAndColumnsAgreeWithCountingInAnyOrder) {
  std::mt19937 Random(1);
  std::string Text;
  // Entry i is the line and column of offset i, so there is one entry more than there are
  // characters, for the end of the text.
  std::vector<std::pair<unsigned, unsigned>> Expected = {{1, 1}};
  while (Text.size() != 500) {
    const char C = "abc\n\r"[Random() % 5];
    Text += C;
    const auto [Line, Column] = Expected.back();
    // A carriage return goes back to column 1 but stays on the line. In "ab\r\nc" the offsets 0 to
    // 4 give 1:1, 1:2, 1:3, 1:1 and 2:1.
    Expected.emplace_back(Line + (C == '\n'), C == '\n' || C == '\r' ? 1 : Column + 1);
  }
  // With another buffer loaded first, a count that ran on across buffers would be off by its
  // lines.
  load("another\nbuffer\n");
  load(Text);

  std::vector<size_t> Offsets(Expected.size());
  std::iota(Offsets.begin(), Offsets.end(), 0);
  // The shuffled order catches an answer that depends on the queries made before it.
  std::ranges::shuffle(Offsets, Random);
  for (const size_t Offset : Offsets)
    ASSERT_EQ(Manager.getLineAndColumn(at(Offset)), Expected[Offset]) << Offset;
}

TEST_F(Diagnostics, TheCaret) {
  // Tab stops are eight columns apart. In "abc\td" the tab covers columns 3 to 7, so a caret on it
  // is five wide. In the last case five bytes precede the tab, which adds three spaces, and no
  // caret line is expected below the non-ASCII text.
  const struct {
    StringRef Source;
    size_t Offset;
    StringRef Expected;
  } Cases[] = {
      {"", 0, "in:1:1: error: m\n\n^\n"},
      {"x\r\nab\r\n", 5, "in:2:3: error: m\nab\n  ^\n"},
      {"\tab", 1, "in:1:2: error: m\n        ab\n        ^\n"},
      {"abc\td", 3, "in:1:4: error: m\nabc     d\n   ^^^^^\n"},
      {"caf\xC3\xA9\t!", 1, "in:1:2: error: m\ncaf\xC3\xA9   !\n"},
  };
  for (const auto& [Source, Offset, Expected] : Cases) {
    load(Source);
    EXPECT_EQ(report(at(Offset)), Expected);
  }
  EXPECT_EQ(report(SMLoc()), "<unknown>:0: error: m\n");
}

TEST_F(Diagnostics, IncludersComeOutermostFirst) {
  load("\n\ninclude", "top");
  load("include", "middle", at(9));
  load("x", "-", at(7));
  EXPECT_EQ(report(at(0)),
            "Included from top:3:\nIncluded from middle:1:\n<stdin>:1:1: error: m\nx\n^\n");
}

TEST_F(Diagnostics, RangesAreClippedToTheLine) {
  load("above\n0123456789\nbelow");
  EXPECT_EQ(report(at(7), {range(2, 9), SMRange(), range(0, 3), range(13, 20), range(18, 20)}),
            "in:2:2: error: m\n"
            "0123456789\n"
            "~^~    ~~~\n");
}

TEST_F(Diagnostics, FixItsAreSortedAndKeptApart) {
  load("0123456789");
  // Equal ranges are ordered by their text, so "ab" precedes "cd". Since "ab" ends at column 4,
  // "cd" cannot start at 2 and moves to 5, leaving a gap. It ends at 7, just where "ef" belongs,
  // so that one needs no gap. The fix-it with a newline is dropped, underline included.
  EXPECT_EQ(report(at(0), {},
                   {{range(7, 8), "ef"},
                    {range(2, 4), "cd"},
                    {range(2, 4), "ab"},
                    {range(9, 10), "two\nlines"}}),
            "in:1:1: error: m\n"
            "0123456789\n"
            "^ ~~   ~\n"
            "  ab cdef\n");
}

TEST_F(Diagnostics, FixItsAreNotStretchedByTabs) {
  load("\ta\tb");
  EXPECT_EQ(report(at(1), {}, {{range(1, 2), "replacement"}}),
            "in:1:2: error: m\n"
            "        a       b\n"
            "        ^\n"
            "        replacement\n");
}

TEST_F(Diagnostics, Colors) {
  load("x");
  EXPECT_EQ(report(at(0), {}, {}, /*HasColors=*/true),
            "\033[1min:1:1: \033[0;1;31merror: \033[0m\033[1mm\n\033[0mx\n\033[0;1;32m^\n\033[0m");
}

TEST_F(Diagnostics, AHandlerReplacesPrinting) {
  std::string Received;
  // The handler captures nothing and reaches Received through the context pointer, so Received has
  // to live as long as diagnostics may be reported.
  Manager.setDiagnosticHandler(
      [](const SMDiagnostic& Diagnostic, void* Context) {
        raw_string_ostream OS(*static_cast<std::string*>(Context));
        Diagnostic.print("tool", OS, /*ShowColors=*/false, /*ShowKindLabel=*/false);
      },
      &Received);
  EXPECT_EQ(report(SMLoc()), "");
  EXPECT_EQ(Received, "tool: <unknown>:0: m\n");
}

} // namespace
