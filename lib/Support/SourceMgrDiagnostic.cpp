// The layout of a diagnostic:
//
//   file.rdl:3:9: error: the message
//   def A : Bse;
//           ^~~
//           Base

#include "vorn/Support/SourceMgr.h"

#include "vorn/Support/Process.h"
#include "vorn/Support/Unicode.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace vorn {
namespace {

// Builds the text of a diagnostic in memory and hands it to the stream in one write. Heading and
// excerpt are rendered separately, and the excerpt appears only when both line and column are
// known. Columns are byte offsets into the source line, so the caret and fix-it lines are first
// laid out with one character per source byte and widened for tabs only at the end. Ranges,
// fix-its and the caret all draw into the same caret line, and the caret comes last so that
// nothing covers it.
constexpr size_t TabWidth = 8;

struct KindLabel {
  const char* Text;
  raw_ostream::Colors Color;
};

/// Indexed by SourceMgr::DiagKind.
constexpr KindLabel KindLabels[] = {
    {"error: ", raw_ostream::ColorRed},
    {"warning: ", raw_ostream::ColorMagenta},
    {"note: ", raw_ostream::ColorBlack},
};

/// The escape sequences of a diagnostic, all empty when there are to be no colours.
struct Palette {
  bool Enabled;

  const char* bold() const { return Enabled ? sys::Process::OutputBold(false) : ""; }
  const char* bold(raw_ostream::Colors Color) const {
    return Enabled ? sys::Process::OutputColor(Color, /*Bold=*/true, /*Background=*/false) : "";
  }
  const char* reset() const { return Enabled ? sys::Process::ResetColor() : ""; }
};

// Columns past the end count as no tab, since the caret line is one character longer than the
// source line and the fix-it line may be longer still.
bool isTabAt(StringRef SourceLine, size_t Column) {
  return Column < SourceLine.size() && SourceLine[Column] == '\t';
}

/// Repeats each character of `Line` that stands under a tab of `SourceLine` up to the next tab
/// stop.
std::string stretchUnderTabs(StringRef Line, StringRef SourceLine) {
  std::string Result;
  for (size_t Column = 0; Column != Line.size(); ++Column) {
    // The width depends on the output so far, not on Column, because earlier tabs have already
    // widened the line. In "ab\tc" the tab at column 2 becomes 6 characters, and c lands at 8.
    const size_t Width = isTabAt(SourceLine, Column) ? TabWidth - Result.size() % TabWidth : 1;
    Result.append(Width, Line[Column] == '\t' ? ' ' : Line[Column]);
  }
  return Result;
}

/// Like `stretchUnderTabs`, but only blanks are repeated, so that the suggested texts stay intact.
std::string stretchBlanksUnderTabs(StringRef Line, StringRef SourceLine) {
  std::string Result;
  bool InsideTab = false;
  for (size_t Column = 0; Column != Line.size(); ++Column) {
    // Once set, the flag lasts over several columns until the output reaches a tab stop. A
    // suggested text under a tab is thus written once per character, and the blanks after it fill
    // what is left of the tab.
    InsideTab |= isTabAt(SourceLine, Column);
    do {
      Result += Line[Column];
      InsideTab &= Result.size() % TabWidth != 0;
    } while (InsideTab && Line[Column] == ' ');
  }
  return Result;
}

void underline(std::string& CaretLine, SMDiagnostic::ColumnRange Range) {
  // The range is half open and is cut at the end of the caret line. With 7 characters, the range 5
  // to 9 marks columns 5 and 6; an empty range marks nothing.
  const size_t End = std::min<size_t>(Range.second, CaretLine.size());
  if (Range.first < End)
    std::fill(CaretLine.begin() + Range.first, CaretLine.begin() + End, '~');
}

} // namespace

// Orders by position first, which placeFixIts relies on to build its line from left to right. The
// text settles ties between fix-its of the same range.
bool SMFixIt::operator<(const SMFixIt& Other) const {
  return std::tuple(Range.Start.pointer(), Range.End.pointer(), StringRef(Text)) <
         std::tuple(Other.Range.Start.pointer(), Other.Range.End.pointer(), StringRef(Other.Text));
}

SMDiagnostic::SMDiagnostic(const SourceMgr* Manager, SMLoc Loc, StringRef FileName, int Line,
                           int Column, SourceMgr::DiagKind Kind, StringRef Message,
                           StringRef LineContents, ArrayRef<ColumnRange> Ranges,
                           ArrayRef<SMFixIt> FixIts)
    : Manager(Manager),
      Loc(Loc),
      FileName(FileName),
      Line(Line),
      Column(Column),
      Kind(Kind),
      Message(Message),
      LineContents(LineContents),
      Ranges(Ranges.begin(), Ranges.end()),
      FixIts(FixIts.begin(), FixIts.end()) {
  // The parameter hides the member of the same name, so this-> is needed to sort the stored copy.
  std::sort(this->FixIts.begin(), this->FixIts.end());
}

std::optional<SMDiagnostic::ColumnRange> SMDiagnostic::clipToLine(SMRange Range, StringRef Line) {
  // std::less orders even pointers into different buffers, for which the built-in comparison
  // promises nothing.
  const std::less<const char*> Before;
  const char* const Start = Line.data();
  const char* const End = Start + Line.size();
  // A range that merely touches the line is kept. An insertion at the end of a 10 character line
  // gives the columns 10 to 10.
  if (!Range.isValid() || Before(End, Range.Start.pointer()) || Before(Range.End.pointer(), Start))
    return std::nullopt;
  // The result counts from the start of the line. If the line covers offsets 100 to 110 of a
  // buffer, the range 95 to 104 becomes columns 0 to 4.
  return ColumnRange(std::max(Range.Start.pointer(), Start, Before) - Start,
                     std::min(Range.End.pointer(), End, Before) - Start);
}

void SMDiagnostic::print(const char* ProgramName, raw_ostream& OS, bool ShowColors,
                         bool ShowKindLabel) const {
  const bool UseColors = ShowColors && OS.has_colors();
  std::string Text = renderHeading(ProgramName, UseColors, ShowKindLabel);
  if (Line != Unknown && Column != Unknown)
    Text += renderExcerpt(UseColors);
  OS << Text;
}

std::string SMDiagnostic::renderHeading(const char* ProgramName, bool UseColors,
                                        bool ShowKindLabel) const {
  const Palette Colors{UseColors};
  std::string Text;
  raw_string_ostream OS(Text);

  OS << Colors.bold();
  if (ProgramName && *ProgramName)
    OS << ProgramName << ": ";
  if (!FileName.empty()) {
    OS << (FileName == "-" ? "<stdin>" : FileName);
    if (Line != Unknown) {
      // The line is printed as stored but the column is zero-based, so the B of "def A : Bse;", at
      // column 8, is reported as 9.
      OS << ':' << Line;
      if (Column != Unknown)
        OS << ':' << Column + 1;
    }
    OS << ": ";
  }
  if (ShowKindLabel) {
    const KindLabel& Label = KindLabels[Kind];
    // The reset ends the bold type along with the label's colour, so bold is switched on again for
    // the message.
    OS << Colors.bold(Label.Color) << Label.Text << Colors.reset() << Colors.bold();
  }
  OS << Message << '\n' << Colors.reset();
  return Text;
}

std::string SMDiagnostic::renderExcerpt(bool UseColors) const {
  std::string Text = stretchUnderTabs(LineContents, LineContents) + '\n';
  // Columns count bytes, so a caret under multi-byte characters would point at the wrong one.
  if (std::ranges::any_of(LineContents, [](unsigned char Byte) { return Byte >= 0x80; }))
    return Text;

  // The extra character leaves room for a caret just behind the last character of the line.
  std::string CaretLine(LineContents.size() + 1, ' ');
  for (const ColumnRange& Range : Ranges)
    underline(CaretLine, Range);
  // This call also underlines the replaced ranges in CaretLine, so it has to come before the caret
  // is set and the trailing blanks are cut.
  const std::string FixItLine = placeFixIts(CaretLine);
  CaretLine[std::min<size_t>(Column, LineContents.size())] = '^';
  CaretLine.erase(CaretLine.find_last_not_of(' ') + 1);

  const Palette Colors{UseColors};
  raw_string_ostream OS(Text);
  OS << Colors.bold(raw_ostream::ColorGreen) << stretchUnderTabs(CaretLine, LineContents) << '\n'
     << Colors.reset();
  if (!FixItLine.empty())
    OS << stretchBlanksUnderTabs(FixItLine, LineContents) << '\n';
  return Text;
}

std::string SMDiagnostic::placeFixIts(std::string& CaretLine) const {
  std::string FixItLine;
  for (const SMFixIt& FixIt : FixIts) {
    const std::string& Text = FixIt.getText();
    // Going back Column bytes from the location gives the start of the line in the source buffer,
    // which is where the pointers of the fix-its can be compared with it.
    const StringRef SourceLine(Loc.pointer() - Column, LineContents.size());
    const std::optional<ColumnRange> Replaced = clipToLine(FixIt.getRange(), SourceLine);
    // A line break or tab in the text would upset the single row of suggestions. A fix-it that is
    // passed over is not underlined either.
    if (!Replaced || Text.find_first_of("\n\r\t") != std::string::npos)
      continue;
    assert(sys::locale::columnWidth(Text) == static_cast<int>(Text.size()));

    // A text that would overlap the previous one follows it after a blank.
    const bool Overlaps = Replaced->first < FixItLine.size();
    // After "Base" at column 2 the line has 6 characters. A text for column 4 then starts at 7,
    // while one for column 6 follows directly.
    FixItLine.resize(Overlaps ? FixItLine.size() + 1 : Replaced->first, ' ');
    FixItLine += Text;
    underline(CaretLine, *Replaced);
  }
  return FixItLine;
}

} // namespace vorn
