// Encoding and decoding UTF-8, and reading UTF-16.

#include "vorn/Support/ConvertUTF.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

constexpr UTF32 ReplacementCharacter = 0xFFFD;
constexpr UTF16 ByteOrderMark = 0xFEFF;
constexpr UTF16 SwappedByteOrderMark = 0xFFFE;

constexpr UTF32 FirstHighSurrogate = 0xD800;
constexpr UTF32 FirstLowSurrogate = 0xDC00;
constexpr UTF32 FirstSupplementary = 0x10000;
constexpr unsigned BitsPerSurrogate = 10;

bool isHighSurrogate(UTF32 Unit) { return (Unit ^ FirstHighSurrogate) >> BitsPerSurrogate == 0; }
bool isLowSurrogate(UTF32 Unit) { return (Unit ^ FirstLowSurrogate) >> BitsPerSurrogate == 0; }

// Every byte of a UTF-8 sequence but the first has the form 10xxxxxx.
constexpr unsigned BitsPerContinuation = 6;
constexpr UTF8 ContinuationMark = 0x80;
constexpr UTF8 ContinuationBits = 0x3F;

/// Indexed by the length of the sequence.
constexpr UTF8 FirstByteMark[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

unsigned encodedLength(UTF32 Value) {
  return Value < 0x80 ? 1 : Value < 0x800 ? 2 : Value < FirstSupplementary ? 3 : 4;
}

void encode(UTF32 Value, unsigned Length, UTF8* Target) {
  for (unsigned I = Length - 1; I != 0; --I, Value >>= BitsPerContinuation)
    Target[I] = ContinuationMark | (Value & ContinuationBits);
  Target[0] = FirstByteMark[Length] | Value;
}

UTF32 decode(const UTF8* Source, unsigned Length) {
  UTF32 Value = Source[0] ^ FirstByteMark[Length];
  for (unsigned I = 1; I != Length; ++I)
    Value = Value << BitsPerContinuation | (Source[I] & ContinuationBits);
  return Value;
}

bool canStartSequence(UTF8 Byte) { return Byte < 0x80 || (Byte >= 0xC2 && Byte <= 0xF4); }

/// The narrower ranges of some second bytes rule out overlong forms, surrogates and values above
/// U+10FFFF.
bool canContinue(const UTF8* Sequence, unsigned Index) {
  const UTF8 Lead = Index == 1 ? Sequence[0] : 0;
  const UTF8 Lowest = Lead == 0xE0 ? 0xA0 : Lead == 0xF0 ? 0x90 : 0x80;
  const UTF8 Highest = Lead == 0xED ? 0x9F : Lead == 0xF4 ? 0x8F : 0xBF;
  return Sequence[Index] >= Lowest && Sequence[Index] <= Highest;
}

/// How many of the first `Limit` bytes are the start of some well-formed sequence.
unsigned wellFormedPrefix(const UTF8* Sequence, unsigned Limit) {
  if (!canStartSequence(Sequence[0]))
    return 0;
  unsigned Length = 1;
  while (Length < Limit && canContinue(Sequence, Length))
    ++Length;
  return Length;
}

} // namespace

unsigned getNumBytesForUTF8(UTF8 FirstByte) { return std::clamp(std::countl_one(FirstByte), 1, 6); }

ConversionResult ConvertUTF16toUTF8(const UTF16** SourceStart, const UTF16* SourceEnd,
                                    UTF8** TargetStart, UTF8* TargetEnd, ConversionMode Mode) {
  const UTF16*& Source = *SourceStart;
  UTF8*& Target = *TargetStart;
  while (Source != SourceEnd) {
    UTF32 Value = Source[0];
    if (isHighSurrogate(Value) && Source + 1 == SourceEnd)
      return sourceTruncated;

    const bool IsPair = isHighSurrogate(Value) && isLowSurrogate(Source[1]);
    if (IsPair)
      Value = FirstSupplementary + ((Value - FirstHighSurrogate) << BitsPerSurrogate) +
              (Source[1] - FirstLowSurrogate);
    else if (Mode == strictMode && (isHighSurrogate(Value) || isLowSurrogate(Value)))
      return sourceInvalid;

    const unsigned Length = encodedLength(Value);
    if (TargetEnd - Target < Length)
      return targetExhausted;
    encode(Value, Length, Target);
    Target += Length;
    Source += IsPair ? 2 : 1;
  }
  return conversionComplete;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** SourceStart, const UTF8* SourceEnd,
                                    UTF32** TargetStart, UTF32* TargetEnd, ConversionMode Mode) {
  const UTF8*& Source = *SourceStart;
  UTF32*& Target = *TargetStart;
  ConversionResult Result = conversionComplete;
  while (Source != SourceEnd) {
    const unsigned Length = getNumBytesForUTF8(Source[0]);
    const unsigned Available = std::min<ptrdiff_t>(Length, SourceEnd - Source);
    if (Available < Length && Mode == strictMode)
      return sourceTruncated;
    if (Target == TargetEnd)
      return targetExhausted;

    const unsigned WellFormed = wellFormedPrefix(Source, Available);
    if (WellFormed != Length) {
      Result = sourceInvalid;
      if (Mode == strictMode)
        break;
    }
    *Target++ = WellFormed == Length ? decode(Source, Length) : ReplacementCharacter;
    Source += std::max(WellFormed, 1u);
  }
  return Result;
}

bool hasUTF16ByteOrderMark(ArrayRef<char> Bytes) {
  const std::string_view Text(Bytes.data(), Bytes.size());
  return Text.starts_with("\xFF\xFE") || Text.starts_with("\xFE\xFF");
}

bool convertUTF16ToUTF8String(ArrayRef<char> Bytes, std::string& Out) {
  assert(Out.empty());
  if (Bytes.size() % sizeof(UTF16) != 0)
    return false;
  if (Bytes.empty())
    return true;

  // A copy, because the bytes need not be aligned.
  std::vector<UTF16> Units(Bytes.size() / sizeof(UTF16));
  std::memcpy(Units.data(), Bytes.data(), Bytes.size());
  if (Units[0] == SwappedByteOrderMark) {
    for (UTF16& Unit : Units)
      Unit = std::rotl(Unit, 8);
  }

  constexpr size_t MaxBytesPerUnit = 3;
  std::vector<UTF8> Converted(Units.size() * MaxBytesPerUnit);
  const UTF16* Source = Units.data() + (Units[0] == ByteOrderMark ? 1 : 0);
  UTF8* Target = Converted.data();
  const ConversionResult Result = ConvertUTF16toUTF8(&Source, Units.data() + Units.size(), &Target,
                                                     Target + Converted.size(), strictMode);
  assert(Result != targetExhausted);
  if (Result != conversionComplete)
    return false;
  Out.assign(Converted.data(), Target);
  return true;
}

} // namespace vorn
