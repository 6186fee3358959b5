// Streams on file descriptors, standard output and standard error among them.

#include "vorn/Support/raw_ostream.h"

#include "vorn/ADT/Twine.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/Process.h"
#include "vorn/Support/Program.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cassert>
#include <cerrno>

namespace vorn {
namespace {

// Writes buffered text to a descriptor and holds back failures until the stream ends. write_impl,
// seek and finish record an error through fail, and error lets a caller look at it earlier. finish
// flushes, closes an owned descriptor and says whether this stream must report; close then ends in
// a fatal error, while StandardStream prints a message and leaves by _exit. FilePos follows the
// bytes handed to write_impl.
constexpr size_t FileBufferSize = 64 * 1024;
constexpr StringRef IOFailure = "IO failure on output stream.";

/// Several streams can fail for one reason, the later ones while the first ends the program.
bool IOFailureReported = false;

/// The descriptor to write to, or -1.
int openForOutput(StringRef Name, std::error_code& Error, sys::fs::OpenFlags Flags) {
  Error.clear();
  if (Name == "-") {
    if (!(Flags & sys::fs::F_TextMode))
      Error = sys::ChangeStdoutToBinary();
    return STDOUT_FILENO;
  }
  int FD = -1;
  Error = sys::fs::openFileForWrite(Name, FD, Flags);
  return Error ? -1 : FD;
}

/// A stream that is destroyed by exit. It cannot report a failure through report_fatal_error, which
/// would call exit again.
class StandardStream final : public raw_fd_ostream {
public:
  using raw_fd_ostream::raw_fd_ostream;

  ~StandardStream() override {
    if (!finish())
      return;
    const std::string Message = ("VORN ERROR: " + IOFailure + "\n").str();
    [[maybe_unused]] const ssize_t Written = ::write(STDERR_FILENO, Message.data(), Message.size());
    ::_exit(1);
  }
};

} // namespace

// After a failed open the descriptor is -1 and finish reports nothing, so the caller learns of it
// from Error alone. The name "-" makes this stream close standard output.
raw_fd_ostream::raw_fd_ostream(StringRef Name, std::error_code& Error, sys::fs::OpenFlags Flags)
    : raw_fd_ostream(openForOutput(Name, Error, Flags), /*ShouldClose=*/true) {}

raw_fd_ostream::raw_fd_ostream(int FD, bool ShouldClose, bool Unbuffered)
    : raw_ostream(Unbuffered), FD(FD), ShouldClose(ShouldClose) {
  // A pipe cannot seek, so lseek fails and positions count from 0; a descriptor already moved
  // forward starts at its present offset.
  const off_t Start = FD < 0 ? -1 : ::lseek(FD, 0, SEEK_CUR);
  SupportsSeeking = Start >= 0;
  FilePos = SupportsSeeking ? Start : 0;
}

raw_fd_ostream::~raw_fd_ostream() { close(); }

void raw_fd_ostream::close() {
  if (finish())
    report_fatal_error(IOFailure);
}

bool raw_fd_ostream::finish() {
  if (FD < 0)
    return false;
  flush();
  // Clearing ShouldClose first keeps a second call, such as the destructor after close, from
  // closing the descriptor again. The flush must come before, while FD is still open.
  if (std::exchange(ShouldClose, false))
    if (const std::error_code Error = sys::Process::SafelyCloseFileDescriptor(FD))
      fail(Error.value());
  // IOError is tested first, so a stream without a failure does not use up the one report the
  // program makes.
  return IOError && !std::exchange(IOFailureReported, true);
}

void raw_fd_ostream::fail(int ErrorNumber) {
  if (!std::exchange(IOError, true))
    FirstError = ErrorNumber;
}

std::error_code raw_fd_ostream::error() const {
  return IOError ? std::error_code(FirstError != 0 ? FirstError : EIO, std::generic_category())
                 : std::error_code();
}

void raw_fd_ostream::write_impl(const char* Data, size_t Size) {
  assert(FD >= 0 && "File already closed.");
  FilePos += Size;
  for (StringRef Rest(Data, Size); !Rest.empty();) {
    const ssize_t Written = ::write(FD, Rest.data(), Rest.size());
    if (Written >= 0) {
      // A write may take only part: if 3 of 10 bytes go out, the loop continues with the other 7.
      Rest = Rest.drop_front(Written);
    } else if (errno != EINTR && errno != EAGAIN) {
      fail(errno);
      return;
    }
  }
}

size_t raw_fd_ostream::preferred_buffer_size() const {
  assert(FD >= 0 && "File not yet open!");
  struct stat Status;
  // What goes to a terminal should be seen at once.
  if (::fstat(FD, &Status) != 0 || (S_ISCHR(Status.st_mode) && is_displayed()))
    return 0;
  return FileBufferSize;
}

void raw_fd_ostream::seek(uint64_t Offset) {
  assert(SupportsSeeking && "Stream does not support seeking!");
  // Pending bytes belong at the old offset, so they go out before the descriptor moves.
  flush();
  FilePos = Offset;
  if (::lseek(FD, static_cast<off_t>(Offset), SEEK_SET) < 0)
    fail(errno);
}

void raw_fd_ostream::pwrite(const char* Data, size_t Size, uint64_t Offset) {
  const uint64_t End = tell();
  seek(Offset);
  write(Data, Size);
  // Seeking back also flushes the bytes just written, which puts them at Offset before the
  // position returns to End.
  seek(End);
}

raw_ostream& raw_fd_ostream::writeEscapeSequence(StringRef Sequence) {
  if (sys::Process::ColorNeedsFlush())
    flush();
  // Cancels what write_impl will add, so escape sequences do not count in the position: at 100, a
  // sequence of 4 bytes gives 96, then 100 again.
  FilePos -= Sequence.size();
  return *this << Sequence;
}

raw_ostream& raw_fd_ostream::changeColor(Colors Color, bool Bold, bool Background) {
  return writeEscapeSequence(
      Color == ColorSaved ? sys::Process::OutputBold(Background)
                          : sys::Process::OutputColor(static_cast<char>(Color), Bold, Background));
}

raw_ostream& raw_fd_ostream::resetColor() {
  return writeEscapeSequence(sys::Process::ResetColor());
}

raw_ostream& raw_fd_ostream::reverseColor() {
  return writeEscapeSequence(sys::Process::OutputReverse());
}

bool raw_fd_ostream::is_displayed() const { return sys::Process::FileDescriptorIsDisplayed(FD); }

bool raw_fd_ostream::has_colors() const { return sys::Process::FileDescriptorHasColors(FD); }

raw_ostream& outs() {
  static StandardStream Stream(STDOUT_FILENO, /*ShouldClose=*/true);
  return Stream;
}

raw_ostream& errs() {
  // Descriptor 2 stays open, since a StandardStream destroyed later may still write its failure
  // message there.
  static StandardStream Stream(STDERR_FILENO, /*ShouldClose=*/false, /*Unbuffered=*/true);
  return Stream;
}

} // namespace vorn
