// The list of source buffers, and the way from a location to its file, line and column.

#include "vorn/Support/SourceMgr.h"

#include "vorn/Support/Path.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <functional>

namespace vorn {
namespace {

std::vector<size_t> findAll(StringRef Text, char Wanted) {
  std::vector<size_t> Offsets;
  for (size_t At = Text.find(Wanted); At != StringRef::npos; At = Text.find(Wanted, At + 1))
    Offsets.push_back(At);
  return Offsets;
}

/// How many of the ascending `Breaks` lie before `Offset`.
size_t countBefore(const std::vector<size_t>& Breaks, size_t Offset) {
  return std::ranges::lower_bound(Breaks, Offset) - Breaks.begin();
}

/// The offset just after the last of the ascending `Breaks` that lies before `Offset`, or 0.
size_t afterLastBreak(const std::vector<size_t>& Breaks, size_t Offset) {
  const size_t Count = countBefore(Breaks, Offset);
  return Count == 0 ? 0 : Breaks[Count - 1] + 1;
}

} // namespace

unsigned SourceMgr::AddSourceBuffer(std::unique_ptr<MemoryBuffer> Buffer, SMLoc IncludeLoc) {
  Buffers.push_back({std::move(Buffer), IncludeLoc});
  LineBreakCache.emplace_back();
  return Buffers.size();
}

unsigned SourceMgr::AddIncludeFile(const std::string& Name, SMLoc IncludeLoc,
                                   std::string& IncludedFile) {
  IncludedFile = Name;
  auto Buffer = MemoryBuffer::getFile(IncludedFile);
  for (const std::string& Directory : IncludeDirectories) {
    if (Buffer)
      break;
    // Joined as plain text: diagnostics and dependency files show the path as the user spelled it.
    IncludedFile = (Directory + sys::path::get_separator() + Name).str();
    Buffer = MemoryBuffer::getFile(IncludedFile);
  }
  return Buffer ? AddSourceBuffer(std::move(*Buffer), IncludeLoc) : 0;
}

unsigned SourceMgr::FindBufferContainingLoc(SMLoc Loc) const {
  const std::less_equal<const char*> NotAfter;
  for (unsigned ID = 1; ID <= getNumBuffers(); ++ID) {
    const MemoryBuffer& Buffer = *getMemoryBuffer(ID);
    if (NotAfter(Buffer.getTextStart(), Loc.pointer()) &&
        NotAfter(Loc.pointer(), Buffer.getTextEnd()))
      return ID;
  }
  return 0;
}

const SourceMgr::LineBreaks& SourceMgr::getLineBreaks(unsigned ID) const {
  const StringRef Text = getMemoryBuffer(ID)->getContents();
  std::optional<LineBreaks>& Breaks = LineBreakCache[ID - 1];
  if (!Breaks)
    Breaks = {findAll(Text, '\n'), findAll(Text, '\r')};
  return *Breaks;
}

std::pair<unsigned, unsigned> SourceMgr::getLineAndColumn(SMLoc Loc, unsigned BufferID) const {
  if (BufferID == 0)
    BufferID = FindBufferContainingLoc(Loc);
  assert(BufferID != 0 && "Invalid Location!");

  const auto& [Newlines, CarriageReturns] = getLineBreaks(BufferID);
  const size_t Offset = Loc.pointer() - getMemoryBuffer(BufferID)->getTextStart();
  const size_t LineStart =
      std::max(afterLastBreak(Newlines, Offset), afterLastBreak(CarriageReturns, Offset));
  return {countBefore(Newlines, Offset) + 1, Offset - LineStart + 1};
}

SMDiagnostic SourceMgr::GetMessage(SMLoc Loc, DiagKind Kind, const Twine& Message,
                                   ArrayRef<SMRange> Ranges, ArrayRef<SMFixIt> FixIts) const {
  if (!Loc.isValid())
    return {this, Loc, "<unknown>", 0, SMDiagnostic::Unknown, Kind, Message.str(), "", {}, FixIts};

  const unsigned ID = FindBufferContainingLoc(Loc);
  assert(ID != 0 && "Invalid or unspecified location!");
  const MemoryBuffer& Buffer = *getMemoryBuffer(ID);
  const auto [Line, Column] = getLineAndColumn(Loc, ID);
  const StringRef Rest =
      Buffer.getContents().substr(Loc.pointer() - (Column - 1) - Buffer.getTextStart());
  const StringRef LineText = Rest.substr(0, Rest.find_first_of("\n\r"));

  std::vector<SMDiagnostic::ColumnRange> Columns;
  for (const SMRange& Range : Ranges) {
    if (const auto Clipped = SMDiagnostic::clipToLine(Range, LineText))
      Columns.push_back(*Clipped);
  }
  return SMDiagnostic(this, Loc, Buffer.getBufferIdentifier(), Line, Column - 1, Kind,
                      Message.str(), LineText, Columns, FixIts);
}

void SourceMgr::PrintIncludeStack(SMLoc IncludeLoc, raw_ostream& OS) const {
  std::string Stack;
  while (IncludeLoc.isValid()) {
    const unsigned ID = FindBufferContainingLoc(IncludeLoc);
    assert(ID != 0 && "Invalid or unspecified location!");
    const StringRef File = getMemoryBuffer(ID)->getBufferIdentifier();
    const unsigned Line = getLineAndColumn(IncludeLoc, ID).first;
    Stack.insert(0, ("Included from " + File + ":" + Twine(Line) + ":\n").str());
    IncludeLoc = getParentIncludeLoc(ID);
  }
  OS << Stack;
}

void SourceMgr::PrintMessage(raw_ostream& OS, const SMDiagnostic& Diagnostic,
                             bool ShowColors) const {
  if (DiagHandler) {
    DiagHandler(Diagnostic, DiagContext);
    return;
  }
  if (Diagnostic.getLoc().isValid())
    PrintIncludeStack(getParentIncludeLoc(FindBufferContainingLoc(Diagnostic.getLoc())), OS);
  Diagnostic.print(/*ProgramName=*/nullptr, OS, ShowColors);
}

void SourceMgr::PrintMessage(SMLoc Loc, DiagKind Kind, const Twine& Message,
                             ArrayRef<SMRange> Ranges, ArrayRef<SMFixIt> FixIts,
                             bool ShowColors) const {
  PrintMessage(errs(), GetMessage(Loc, Kind, Message, Ranges, FixIts), ShowColors);
}

} // namespace vorn
