// The source buffers of a run, and diagnostics that point into them.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/SMLoc.h"

#include <cassert>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class raw_ostream;
class SMDiagnostic;

/// A suggestion to replace a range of the source. Each byte of its text must be one column wide.
class SMFixIt {
public:
  SMFixIt(SMRange Range, const Twine& Text) : Range(Range), Text(Text.str()) {}

  SMRange getRange() const { return Range; }
  const std::string& getText() const { return Text; }

  /// Orders by start, then by end, then by text.
  bool operator<(const SMFixIt& Other) const;

private:
  SMRange Range;
  std::string Text;
};

/// Owns the main input and every included file, and turns locations into lines and columns.
/// Buffers are numbered from 1 in the order they were added; 0 stands for no buffer.
class SourceMgr {
public:
  enum DiagKind { DiagError, DiagWarning, DiagNote };

  using DiagHandlerFn = void (*)(const SMDiagnostic& Diagnostic, void* Context);

  /// A source text and the place it was included from, which is invalid for the main file.
  struct SrcBuffer {
    std::unique_ptr<MemoryBuffer> Buffer;
    SMLoc IncludeLoc;
  };

  SourceMgr() = default;
  SourceMgr(const SourceMgr&) = delete;
  SourceMgr& operator=(const SourceMgr&) = delete;

  void setIncludeDirectories(std::vector<std::string> Directories) {
    IncludeDirectories = std::move(Directories);
  }

  /// Makes `PrintMessage` hand its diagnostics to `Handler` instead of printing them.
  void setDiagnosticHandler(DiagHandlerFn Handler, void* Context = nullptr) {
    DiagHandler = Handler;
    DiagContext = Context;
  }

  /// Takes over `Buffer` and returns its number.
  unsigned AddSourceBuffer(std::unique_ptr<MemoryBuffer> Buffer, SMLoc IncludeLoc);

  /// Loads `Name` as it stands, or else from the first include directory that has it. Returns the
  /// new buffer's number, or 0 when no attempt succeeds. `IncludedFile` is the last path tried.
  unsigned AddIncludeFile(const std::string& Name, SMLoc IncludeLoc, std::string& IncludedFile);

  unsigned getNumBuffers() const { return Buffers.size(); }
  bool isValidBufferID(unsigned ID) const { return ID >= 1 && ID <= Buffers.size(); }

  unsigned getMainFileID() const {
    assert(!Buffers.empty());
    return 1;
  }

  const SrcBuffer& getBufferInfo(unsigned ID) const {
    assert(isValidBufferID(ID));
    return Buffers[ID - 1];
  }

  const MemoryBuffer* getMemoryBuffer(unsigned ID) const { return getBufferInfo(ID).Buffer.get(); }
  SMLoc getParentIncludeLoc(unsigned ID) const { return getBufferInfo(ID).IncludeLoc; }

  /// The buffer that holds `Loc`, its terminating NUL included, or 0.
  unsigned FindBufferContainingLoc(SMLoc Loc) const;

  /// The line and the byte column of `Loc`, both counted from 1. With `BufferID` 0 the buffer is
  /// looked up. A carriage return restarts the column but not the line.
  std::pair<unsigned, unsigned> getLineAndColumn(SMLoc Loc, unsigned BufferID = 0) const;

  /// Builds a diagnostic at `Loc`, which may be invalid. `Ranges` are underlined.
  SMDiagnostic GetMessage(SMLoc Loc, DiagKind Kind, const Twine& Message,
                          ArrayRef<SMRange> Ranges = {}, ArrayRef<SMFixIt> FixIts = {}) const;

  /// Prints the chain of files that include the diagnostic's own, then the diagnostic.
  void PrintMessage(raw_ostream& OS, const SMDiagnostic& Diagnostic, bool ShowColors = true) const;

  /// Builds a diagnostic and prints it to standard error.
  void PrintMessage(SMLoc Loc, DiagKind Kind, const Twine& Message, ArrayRef<SMRange> Ranges = {},
                    ArrayRef<SMFixIt> FixIts = {}, bool ShowColors = true) const;

  /// Prints an "Included from" line for `IncludeLoc` and for each include that led to it,
  /// outermost first.
  void PrintIncludeStack(SMLoc IncludeLoc, raw_ostream& OS) const;

private:
  /// The offsets of one buffer's line breaks, ascending.
  struct LineBreaks {
    std::vector<size_t> Newlines;
    std::vector<size_t> CarriageReturns;
  };

  const LineBreaks& getLineBreaks(unsigned ID) const;

  std::vector<SrcBuffer> Buffers;
  std::vector<std::string> IncludeDirectories;
  /// Parallel to `Buffers`; an entry is filled when the first line of its buffer is asked for.
  mutable std::vector<std::optional<LineBreaks>> LineBreakCache;
  DiagHandlerFn DiagHandler = nullptr;
  void* DiagContext = nullptr;
};

/// A message with everything needed to show where it applies.
class SMDiagnostic {
public:
  /// The columns from the first up to, but not including, the second, counted from 0.
  using ColumnRange = std::pair<unsigned, unsigned>;

  /// The value of a line or column that is not known.
  static constexpr int Unknown = -1;

  /// `Column` counts from 0; `LineContents` is the source line without its line break.
  SMDiagnostic(const SourceMgr* Manager, SMLoc Loc, StringRef FileName, int Line, int Column,
               SourceMgr::DiagKind Kind, StringRef Message, StringRef LineContents,
               ArrayRef<ColumnRange> Ranges, ArrayRef<SMFixIt> FixIts);

  const SourceMgr* getSourceMgr() const { return Manager; }
  SMLoc getLoc() const { return Loc; }
  const std::string& getFileName() const { return FileName; }
  int getLine() const { return Line; }
  int getColumn() const { return Column; }
  SourceMgr::DiagKind getKind() const { return Kind; }
  const std::string& getMessage() const { return Message; }

  /// The columns of `Line`, a view into a source buffer, that `Range` covers, if it touches it.
  static std::optional<ColumnRange> clipToLine(SMRange Range, StringRef Line);

  /// Prints the message, the source line and the caret under it, all in one write. `ProgramName`
  /// may be null. Colours need a stream that has them.
  void print(const char* ProgramName, raw_ostream& OS, bool ShowColors = true,
             bool ShowKindLabel = true) const;

private:
  std::string renderHeading(const char* ProgramName, bool UseColors, bool ShowKindLabel) const;
  std::string renderExcerpt(bool UseColors) const;

  /// Lays the fix-it texts out in a line, and underlines in `CaretLine` what they replace.
  std::string placeFixIts(std::string& CaretLine) const;

  const SourceMgr* Manager;
  SMLoc Loc;
  std::string FileName;
  int Line;
  int Column;
  SourceMgr::DiagKind Kind;
  std::string Message;
  std::string LineContents;
  std::vector<ColumnRange> Ranges;
  std::vector<SMFixIt> FixIts;
};

} // namespace vorn
