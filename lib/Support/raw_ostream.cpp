// Buffering and the typed writers of raw_ostream, and the streams that write to memory.

#include "vorn/Support/raw_ostream.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <iterator>

namespace vorn {
namespace {

/// The text of a 64-bit integer.
class Digits {
public:
  explicit Digits(auto Value, int Radix = 10)
      : Length(std::to_chars(std::begin(Text), std::end(Text), Value, Radix).ptr - Text) {}
  StringRef str() const { return StringRef(Text, Length); }

private:
  char Text[20];
  size_t Length;
};

/// How many characters Used falls short of Width.
size_t shortfall(size_t Used, size_t Width) { return Width - std::min(Used, Width); }

} // namespace

raw_ostream::~raw_ostream() {
  assert(OutBufCur == OutBufStart && "raw_ostream destructor called with non-empty buffer!");
}

size_t raw_ostream::GetBufferSize() const {
  return awaitsBuffer() ? preferred_buffer_size() : OutBufEnd - OutBufStart;
}

void raw_ostream::SetBufferSize(size_t Size) {
  flush();
  if (Size == 0)
    return SetBufferAndMode(nullptr, 0, BufferKind::Unbuffered);
  auto Storage = std::make_unique_for_overwrite<char[]>(Size);
  SetBufferAndMode(Storage.release(), Size, BufferKind::OwnedBuffer);
}

void raw_ostream::SetBufferAndMode(char* Buffer, size_t Size, BufferKind NewMode) {
  assert((NewMode == BufferKind::Unbuffered ? !Buffer && Size == 0 : Buffer && Size != 0) &&
         "the buffer does not suit the mode");
  assert(GetNumBytesInBuffer() == 0 && "the pending bytes would be lost");
  Mode = NewMode;
  OwnedStorage.reset(Mode == BufferKind::OwnedBuffer ? Buffer : nullptr);
  OutBufCur = OutBufStart = Buffer;
  OutBufEnd = Buffer + Size;
}

void raw_ostream::flush_nonempty() {
  const StringRef Pending = pendingBytes();
  OutBufCur = OutBufStart;
  write_impl(Pending.data(), Pending.size());
}

raw_ostream& raw_ostream::writeSlow(const char* Data, size_t Size) {
  if (Mode == BufferKind::Unbuffered) {
    write_impl(Data, Size);
    return *this;
  }
  if (awaitsBuffer()) {
    SetBuffered();
    return write(Data, Size);
  }

  size_t Taken = freeSpace();
  if (OutBufCur == OutBufStart) {
    // Whole buffers' worth of text need not pass through the buffer.
    Taken = Size - Size % Taken;
    write_impl(Data, Taken);
  } else {
    write(Data, Taken);
    flush_nonempty();
  }
  return write(Data + Taken, Size - Taken);
}

raw_ostream& raw_ostream::fill(char C, size_t Count) {
  char Piece[80];
  std::fill(std::begin(Piece), std::end(Piece), C);
  for (; Count > sizeof(Piece); Count -= sizeof(Piece))
    write(Piece, sizeof(Piece));
  return write(Piece, Count);
}

raw_ostream& raw_ostream::indent(unsigned Count) { return fill(' ', Count); }

raw_ostream& raw_ostream::operator<<(long long N) { return *this << Digits(N).str(); }

raw_ostream& raw_ostream::operator<<(unsigned long long N) { return *this << Digits(N).str(); }

raw_ostream& raw_ostream::write_hex(unsigned long long N) { return *this << Digits(N, 16).str(); }

raw_ostream& raw_ostream::operator<<(const void* Address) {
  return (*this << "0x").write_hex(reinterpret_cast<uintptr_t>(Address));
}

raw_ostream& raw_ostream::write_escaped(StringRef Text, bool UseHexEscapes) {
  constexpr StringRef Special = "\t\n\"\\";
  constexpr StringRef EscapeLetters = "tn\"\\";
  for (const char C : Text) {
    if (const size_t Index = Special.find(C); Index != StringRef::npos)
      *this << '\\' << EscapeLetters[Index];
    else if (isPrint(C))
      *this << C;
    else
      *this << format(UseHexEscapes ? "\\x%02X" : "\\%03o", static_cast<unsigned char>(C));
  }
  return *this;
}

size_t format_object_base::print(char* Buffer, size_t Size) const {
  assert(Size != 0 && "there is no room even for the NUL");
  const int Length = snprint(Buffer, Size);
  if (Length < 0)
    report_fatal_error("invalid format string");
  return static_cast<size_t>(Length) < Size ? Length : static_cast<size_t>(Length) + 1;
}

raw_ostream& raw_ostream::operator<<(const format_object_base& Format) {
  // Format straight into the buffer, unless hardly any text could fit there.
  constexpr size_t MinUsefulSpace = 4;
  constexpr size_t FirstGuess = 127;
  size_t Needed = FirstGuess;
  if (freeSpace() >= MinUsefulSpace) {
    Needed = Format.print(OutBufCur, freeSpace());
    if (Needed <= freeSpace()) {
      OutBufCur += Needed;
      return *this;
    }
  }
  SmallVector<char, FirstGuess + 1> Text;
  do {
    Text.resize(Needed);
    Needed = Format.print(Text.data(), Text.size());
  } while (Needed > Text.size());
  return write(Text.data(), Needed);
}

raw_ostream& raw_ostream::operator<<(const FormattedNumber& Number) {
  if (!Number.IsHex) {
    const Digits Decimal(static_cast<int64_t>(Number.Bits));
    return fill(' ', shortfall(Decimal.str().size(), Number.Width)) << Decimal.str();
  }
  const StringRef Prefix = Number.HasPrefix ? "0x" : "";
  const Digits Hex(Number.Bits, 16);
  const StringRef Significant = Number.Bits == 0 ? StringRef() : Hex.str();
  (*this << Prefix).fill('0', shortfall(Prefix.size() + Significant.size(), Number.Width));
  return Number.UpperCase ? *this << Significant.upper() : *this << Significant;
}

raw_ostream& raw_ostream::changeColor(Colors, bool, bool) { return *this; }

void raw_string_ostream::write_impl(const char* Data, size_t Size) { Target.append(Data, Size); }

void raw_svector_ostream::write_impl(const char* Data, size_t Size) {
  Target.append(Data, Data + Size);
}

void raw_svector_ostream::pwrite(const char* Data, size_t Size, uint64_t Offset) {
  assert(Offset + Size <= Target.size() && "pwrite cannot extend the vector");
  std::copy_n(Data, Size, Target.begin() + Offset);
}

} // namespace vorn
