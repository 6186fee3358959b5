// The byte streams that all output goes through: to descriptors, to strings and to vectors.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace vorn {

class format_object_base;
struct FormattedNumber;

namespace sys::fs {
enum OpenFlags : unsigned;
} // namespace sys::fs

/// A buffered stream of bytes. Writers never fail; a kind of stream that can, deals with it itself.
class raw_ostream {
public:
  enum Colors {
    ColorBlack,
    ColorRed,
    ColorGreen,
    ColorYellow,
    ColorBlue,
    ColorMagenta,
    ColorCyan,
    ColorWhite,
    /// Keeps the colour and only turns on bold.
    ColorSaved,
  };

  enum class BufferKind {
    Unbuffered,
    /// The stream frees the buffer. If it has none yet, it gets one at the first write.
    OwnedBuffer,
    /// The buffer is the caller's, and must outlive its use.
    ProvidedBuffer,
  };

  raw_ostream(const raw_ostream&) = delete;
  raw_ostream& operator=(const raw_ostream&) = delete;
  virtual ~raw_ostream();

  raw_ostream& write(const char* Data, size_t Size) {
    if (Size > freeSpace())
      return writeSlow(Data, Size);
    if (Size != 0)
      std::memcpy(OutBufCur, Data, Size);
    OutBufCur += Size;
    return *this;
  }
  raw_ostream& write(unsigned char Byte) { return *this << static_cast<char>(Byte); }

  raw_ostream& operator<<(char C) { return write(&C, 1); }
  raw_ostream& operator<<(StringRef Text) { return write(Text.data(), Text.size()); }
  raw_ostream& operator<<(std::string_view Text) { return write(Text.data(), Text.size()); }
  raw_ostream& operator<<(const std::string& Text) { return write(Text.data(), Text.size()); }
  raw_ostream& operator<<(const char* Text) { return *this << StringRef(Text); }
  raw_ostream& operator<<(const SmallVectorImpl<char>& Text) {
    return write(Text.data(), Text.size());
  }

  /// Integers are written in decimal; that includes bool, int8_t and uint8_t.
  raw_ostream& operator<<(long long N);
  raw_ostream& operator<<(long N) { return *this << static_cast<long long>(N); }
  raw_ostream& operator<<(int N) { return *this << static_cast<long long>(N); }
  raw_ostream& operator<<(unsigned long long N);
  raw_ostream& operator<<(unsigned long N) { return *this << static_cast<unsigned long long>(N); }
  raw_ostream& operator<<(unsigned N) { return *this << static_cast<unsigned long long>(N); }
  raw_ostream& operator<<(const void* Address);
  raw_ostream& operator<<(const format_object_base& Format);
  raw_ostream& operator<<(const FormattedNumber& Number);

  /// Writes N in lower-case hexadecimal, without a prefix.
  raw_ostream& write_hex(unsigned long long N);
  /// Writes Text as the inside of a C string literal.
  raw_ostream& write_escaped(StringRef Text, bool UseHexEscapes = false);
  /// Writes Count blanks.
  raw_ostream& indent(unsigned Count);

  void flush() {
    if (OutBufCur != OutBufStart)
      flush_nonempty();
  }
  /// The position of the next byte, counting those that still wait in the buffer.
  uint64_t tell() const { return current_pos() + GetNumBytesInBuffer(); }

  size_t GetNumBytesInBuffer() const { return OutBufCur - OutBufStart; }
  /// The size of the buffer that the stream has or would get; 0 if it is unbuffered.
  size_t GetBufferSize() const;
  /// Flushes and installs a buffer of Size bytes; 0 makes the stream unbuffered.
  void SetBufferSize(size_t Size);
  void SetBuffered() { SetBufferSize(preferred_buffer_size()); }
  void SetUnbuffered() { SetBufferSize(0); }
  /// Replaces the buffer, which must be empty. An owned buffer must come from `new char[]`.
  void SetBufferAndMode(char* Buffer, size_t Size, BufferKind NewMode);

  virtual raw_ostream& changeColor(Colors Color, bool Bold = false, bool Background = false);
  virtual raw_ostream& resetColor() { return *this; }
  virtual raw_ostream& reverseColor() { return *this; }
  /// Whether the bytes go to a terminal.
  virtual bool is_displayed() const { return false; }
  virtual bool has_colors() const { return is_displayed(); }

protected:
  explicit raw_ostream(bool Unbuffered = false)
      : Mode(Unbuffered ? BufferKind::Unbuffered : BufferKind::OwnedBuffer) {}

  /// The bytes that wait in the buffer.
  StringRef pendingBytes() const { return StringRef(OutBufStart, GetNumBytesInBuffer()); }

private:
  /// Hands bytes to the target.
  virtual void write_impl(const char* Data, size_t Size) = 0;
  /// The position after the bytes handed to the target.
  virtual uint64_t current_pos() const = 0;
  /// 0 asks for no buffer.
  virtual size_t preferred_buffer_size() const { return 8192; }

  size_t freeSpace() const { return OutBufEnd - OutBufCur; }
  bool awaitsBuffer() const { return Mode == BufferKind::OwnedBuffer && !OutBufStart; }
  raw_ostream& writeSlow(const char* Data, size_t Size);
  /// Writes the Size bytes that Render puts at the pointer it is given: straight into the buffer
  /// when they fit there.
  template <typename RenderFn>
  raw_ostream& writeRendered(size_t Size, RenderFn Render);
  raw_ostream& fill(char C, size_t Count);
  void flush_nonempty();

  std::unique_ptr<char[]> OwnedStorage;
  char* OutBufStart = nullptr;
  char* OutBufEnd = nullptr;
  char* OutBufCur = nullptr;
  BufferKind Mode;
};

/// A stream on a file descriptor. If any write failed, its destructor ends the program with a fatal
/// error, so that truncated output never passes for a success.
class raw_fd_ostream : public raw_ostream {
public:
  /// Opens the file, or takes over standard output if Name is "-". After a failure, which Error
  /// tells, nothing may be written.
  raw_fd_ostream(StringRef Name, std::error_code& Error, sys::fs::OpenFlags Flags = {});
  raw_fd_ostream(int FD, bool ShouldClose, bool Unbuffered = false);
  ~raw_fd_ostream() override;

  /// Flushes and closes the file now, as the destructor would; nothing may be written after it.
  void close();

  /// Why output was lost, if it was: the first write, seek or close that failed. Empty otherwise.
  std::error_code error() const;

  bool supportsSeeking() const { return SupportsSeeking; }
  /// Flushes and continues at Offset.
  void seek(uint64_t Offset);
  /// Overwrites bytes at Offset and leaves the position where it was.
  void pwrite(const char* Data, size_t Size, uint64_t Offset);

  raw_ostream& changeColor(Colors Color, bool Bold = false, bool Background = false) override;
  raw_ostream& resetColor() override;
  raw_ostream& reverseColor() override;
  bool is_displayed() const override;
  bool has_colors() const override;

protected:
  /// Flushes and gives up the descriptor. Returns true if output was lost and that is still to be
  /// reported.
  bool finish();

private:
  void fail(int ErrorNumber);
  void write_impl(const char* Data, size_t Size) override;
  uint64_t current_pos() const override { return FilePos; }
  size_t preferred_buffer_size() const override;

  raw_ostream& writeEscapeSequence(StringRef Sequence);

  int FD;
  bool ShouldClose;
  bool IOError = false;
  /// The `errno` of the first failure.
  int FirstError = 0;
  bool SupportsSeeking = false;
  /// Does not count colour escapes.
  uint64_t FilePos = 0;
};

/// A stream that appends to a string. It has no buffer, so the string is always up to date.
class raw_string_ostream final : public raw_ostream {
public:
  explicit raw_string_ostream(std::string& Target) : raw_ostream(true), Target(Target) {}
  ~raw_string_ostream() override { flush(); }

  std::string& str() {
    flush();
    return Target;
  }

private:
  void write_impl(const char* Data, size_t Size) override;
  uint64_t current_pos() const override { return Target.size(); }

  std::string& Target;
};

/// A stream that appends to a SmallString or SmallVector, which is always up to date.
class raw_svector_ostream final : public raw_ostream {
public:
  explicit raw_svector_ostream(SmallVectorImpl<char>& Target) : raw_ostream(true), Target(Target) {}

  StringRef str() const { return StringRef(Target.data(), Target.size()); }
  /// Overwrites bytes that were written before.
  void pwrite(const char* Data, size_t Size, uint64_t Offset);

private:
  void write_impl(const char* Data, size_t Size) override;
  uint64_t current_pos() const override { return Target.size(); }

  SmallVectorImpl<char>& Target;
};

/// Standard output, buffered unless it is a terminal. It is flushed, closed and checked at exit.
raw_ostream& outs();
/// Standard error, never buffered.
raw_ostream& errs();

} // namespace vorn
