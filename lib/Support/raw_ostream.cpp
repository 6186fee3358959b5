// Buffering and the typed writers of raw_ostream, and the streams that write to memory.

#include "vorn/Support/raw_ostream.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <iterator>

namespace vorn {
namespace {

/// The pairs "00" to "99", so that decimal digits are made two at a time.
constexpr auto DigitPairs = [] {
  std::array<char, 200> Pairs;
  for (unsigned N = 0; N != 100; ++N) {
    Pairs[2 * N] = static_cast<char>('0' + N / 10);
    Pairs[2 * N + 1] = static_cast<char>('0' + N % 10);
  }
  return Pairs;
}();

/// 10 to the powers 0 to 19, the largest that 64 bits hold.
constexpr auto PowersOf10 = [] {
  std::array<uint64_t, 20> Powers;
  Powers[0] = 1;
  for (size_t Exponent = 1; Exponent != Powers.size(); ++Exponent)
    Powers[Exponent] = Powers[Exponent - 1] * 10;
  return Powers;
}();

/// The number of decimal digits of N; 1 for 0.
unsigned decimalLength(uint64_t N) {
  // Setting the lowest bit changes no length, since no power of ten past 1 is odd, and gives 0 the
  // length of 1. A value of B bits has floor(B * log10(2)) digits or one more; 1233 / 4096 is
  // log10(2) closely enough for every B up to 64.
  const uint64_t Odd = N | 1;
  const unsigned Guess = std::bit_width(Odd) * 1233 >> 12;
  return Guess + (Odd >= PowersOf10[Guess]);
}

/// Writes the decimal digits of N, two at a time, so that they end just before End.
template <typename Unsigned>
void putDecimalPairs(char* End, Unsigned N) {
  for (; N >= 100; N /= 100) {
    End -= 2;
    std::copy_n(&DigitPairs[N % 100 * 2], 2, End);
  }
  if (N < 10)
    End[-1] = static_cast<char>('0' + N);
  else
    std::copy_n(&DigitPairs[N * 2], 2, End - 2);
}

/// Writes the decimal digits of N so that they end just before End.
void putDecimal(char* End, uint64_t N) {
  // Dividing 32 bits by 100 takes fewer steps than dividing 64, and most numbers fit in 32.
  for (; N > UINT32_MAX; N /= 100) {
    End -= 2;
    std::copy_n(&DigitPairs[N % 100 * 2], 2, End);
  }
  putDecimalPairs(End, static_cast<uint32_t>(N));
}

/// The number of hexadecimal digits of N; 1 for 0.
unsigned hexLength(uint64_t N) { return (std::bit_width(N | 1) + 3) / 4; }

/// Writes the hexadecimal digits of N so that they end just before End.
void putHex(char* End, uint64_t N, bool UpperCase = false) {
  const char* Digits = UpperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  do
    *--End = Digits[N % 16];
  while ((N /= 16) != 0);
}

/// Renders Size bytes into a copy and writes that. It is kept out of line, so that the common case,
/// rendering straight into the buffer, is short.
template <typename RenderFn>
[[gnu::noinline]] raw_ostream& writeThroughCopy(raw_ostream& OS, size_t Size, RenderFn Render) {
  SmallVector<char, 32> Text(Size);
  Render(Text.data());
  return OS.write(Text.data(), Size);
}

/// Writes Count copies of C, through a piece of at most 80.
[[gnu::noinline]] raw_ostream& writeRunInPieces(raw_ostream& OS, char C, size_t Count) {
  char Piece[80];
  std::fill(std::begin(Piece), std::end(Piece), C);
  for (; Count > sizeof(Piece); Count -= sizeof(Piece))
    OS.write(Piece, sizeof(Piece));
  return OS.write(Piece, Count);
}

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

template <typename RenderFn>
raw_ostream& raw_ostream::writeRendered(size_t Size, RenderFn Render) {
  if (Size > freeSpace())
    return writeThroughCopy(*this, Size, Render);
  Render(OutBufCur);
  OutBufCur += Size;
  return *this;
}

raw_ostream& raw_ostream::fill(char C, size_t Count) {
  // Most runs are short indentation. Such a run is stored as a whole block, whose bytes past the
  // run lie in the free part of the buffer, for the next text to overwrite.
  constexpr size_t Block = 16;
  if (Count <= Block && Block <= freeSpace()) {
    std::array<char, Block> Run;
    Run.fill(C);
    std::ranges::copy(Run, OutBufCur);
    OutBufCur += Count;
    return *this;
  }
  if (Count > freeSpace())
    return writeRunInPieces(*this, C, Count);
  OutBufCur = std::fill_n(OutBufCur, Count, C);
  return *this;
}

raw_ostream& raw_ostream::indent(unsigned Count) { return fill(' ', Count); }

raw_ostream& raw_ostream::operator<<(long long N) {
  if (N >= 0)
    return *this << static_cast<unsigned long long>(N);
  // The magnitude is taken unsigned, which the most negative value has too.
  const uint64_t Magnitude = 0 - static_cast<uint64_t>(N);
  const size_t Length = decimalLength(Magnitude) + 1;
  return writeRendered(Length, [=](char* Start) {
    Start[0] = '-';
    putDecimal(Start + Length, Magnitude);
  });
}

raw_ostream& raw_ostream::operator<<(unsigned long long N) {
  const size_t Length = decimalLength(N);
  return writeRendered(Length, [N, Length](char* Start) { putDecimal(Start + Length, N); });
}

raw_ostream& raw_ostream::write_hex(unsigned long long N) {
  const size_t Length = hexLength(N);
  return writeRendered(Length, [N, Length](char* Start) { putHex(Start + Length, N); });
}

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
    const bool Negative = static_cast<int64_t>(Number.Bits) < 0;
    const uint64_t Magnitude = Negative ? 0 - Number.Bits : Number.Bits;
    const size_t Used = decimalLength(Magnitude) + Negative;
    const size_t Length = std::max<size_t>(Used, Number.Width);
    return writeRendered(Length, [=](char* Start) {
      char* Digits = std::fill_n(Start, Length - Used, ' ');
      if (Negative)
        *Digits = '-';
      putDecimal(Start + Length, Magnitude);
    });
  }
  // Zero itself has no digits, only the zeros that pad it to the width.
  const size_t Prefix = Number.HasPrefix ? 2 : 0;
  const size_t Significant = Number.Bits == 0 ? 0 : hexLength(Number.Bits);
  const size_t Length = std::max<size_t>(Prefix + Significant, Number.Width);
  return writeRendered(Length, [=](char* Start) {
    std::fill(Start, Start + Length - Significant, '0');
    if (Prefix != 0)
      Start[1] = 'x';
    if (Significant != 0)
      putHex(Start + Length, Number.Bits, Number.UpperCase);
  });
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
