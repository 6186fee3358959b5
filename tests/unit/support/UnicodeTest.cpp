// The converters against iconv, and display widths.

#include "vorn/Support/ConvertUTF.h"
#include "vorn/Support/Unicode.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <random>
#include <vector>

using namespace vorn;

namespace {

/// What iconv makes of the bytes; nothing if it refuses them.
std::optional<std::string> oracle(const char* From, const char* To, std::string Bytes) {
  // Room for the worst case: one ASCII byte becomes four bytes of UTF-32, and a two-byte UTF-16
  // unit at most three of UTF-8. A failure is therefore never due to a full buffer.
  std::string Result(Bytes.size() * 4, '\0');
  char* In = Bytes.data();
  char* Out = Result.data();
  size_t InLeft = Bytes.size();
  size_t OutLeft = Result.size();
  const iconv_t Converter = iconv_open(To, From);
  // Invalid and cut-off input both give -1, so the oracle does not tell them apart.
  const bool Failed = iconv(Converter, &In, &InLeft, &Out, &OutLeft) == static_cast<size_t>(-1);
  iconv_close(Converter);
  return Failed ? std::nullopt : std::optional(Result.substr(0, Result.size() - OutLeft));
}

struct Decoded {
  ConversionResult Result;
  size_t BytesRead;
  std::vector<UTF32> Values;

  bool operator==(const Decoded&) const = default;
};

// Room limits the number of values written. The converter moves Source and Target past what it has
// handled, and both results are measured from there, also after a failure.
Decoded decode(const std::string& Text, ConversionMode Mode, size_t Room = 16) {
  const std::vector<UTF8> Bytes(Text.begin(), Text.end());
  std::vector<UTF32> Values(Room);
  const UTF8* Source = Bytes.data();
  UTF32* Target = Values.data();
  const ConversionResult Result =
      ConvertUTF8toUTF32(&Source, Source + Bytes.size(), &Target, Target + Room, Mode);
  return {Result, static_cast<size_t>(Source - Bytes.data()), {Values.data(), Target}};
}

TEST(Unicode, UTF16AgreesWithIconv) {
  // The units lie at the borders where the UTF-8 length changes and at the edges of the two
  // surrogate ranges, so pairs, lone halves and swapped halves all turn up.
  constexpr UTF16 Units[] = {0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800, 0xD83D,
                             0xDBFF, 0xDC00, 0xDE00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFD};
  std::mt19937 Random(1);
  for (int Round = 0; Round != 5000; ++Round) {
    const bool BigEndian = Random() % 2;
    std::string Bytes;
    for (int Count = Random() % 4; Count != 0; --Count) {
      const UTF16 Unit = Units[Random() % std::size(Units)];
      Bytes += static_cast<char>(BigEndian ? Unit >> 8 : Unit);
      Bytes += static_cast<char>(BigEndian ? Unit : Unit >> 8);
    }
    // An odd byte at the end leaves half a unit, which both sides have to refuse.
    if (Random() % 20 == 0)
      Bytes += 'x';

    const auto Expected = oracle(BigEndian ? "UTF-16BE" : "UTF-16LE", "UTF-8", Bytes);
    // The mark is added only after iconv has seen the bytes. There the encoding name gives the
    // order, while the converter under test learns it from the mark.
    Bytes.insert(0, BigEndian ? "\xFE\xFF" : "\xFF\xFE");
    std::string Text;
    ASSERT_EQ(convertUTF16ToUTF8String({Bytes.data(), Bytes.size()}, Text), Expected.has_value());
    // After a refusal Text has to be empty, with nothing left of the part before the fault.
    ASSERT_EQ(Text, Expected.value_or("")) << testing::PrintToString(Bytes);
  }
}

TEST(Unicode, UTF8AgreesWithIconv) {
  // Some first bytes narrow the range of the second, and the bytes in Others lie on both sides of
  // those limits. For example, 0xED may be followed by 0x9F but not by 0xA0, which would begin a
  // surrogate.
  constexpr StringRef Firsts = "\x41\x80\xC0\xC1\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF1\xF4\xF5\xF8\xFF";
  constexpr StringRef Others = "\x7F\x80\x8F\x90\x9F\xA0\xBF\xC2";
  std::mt19937 Random(1);
  for (int Round = 0; Round != 20000; ++Round) {
    std::string Bytes(1, Firsts[Random() % Firsts.size()]);
    for (int Count = Random() % 5; Count != 0; --Count)
      Bytes += Others[Random() % Others.size()];

    const auto Expected = oracle("UTF-8", "UTF-32BE", Bytes);
    const Decoded Actual = decode(Bytes, strictMode);
    std::string BigEndian;
    for (const UTF32 Value : Actual.Values) {
      for (const int Shift : {24, 16, 8, 0})
        BigEndian += static_cast<char>(Value >> Shift);
    }
    // A decoding that does not complete counts as a refusal, whatever its reason, and has to match
    // a refusal by iconv.
    ASSERT_EQ(Actual.Result == conversionComplete ? std::optional(BigEndian) : std::nullopt,
              Expected)
        << testing::PrintToString(Bytes);
  }
}

TEST(Unicode, StrictDecodingStopsAtTheFault) {
  // The sequence is cut off after two of its three bytes. BytesRead stays at 1, so the source is
  // left at the start of the sequence and not at its end.
  EXPECT_EQ(decode("a\xE2\x82", strictMode), (Decoded{sourceTruncated, 1, {'a'}}));
  EXPECT_EQ(decode("a\xED\xA0\x80", strictMode), (Decoded{sourceInvalid, 1, {'a'}}));
  EXPECT_EQ(decode("abc", strictMode, /*Room=*/2), (Decoded{targetExhausted, 2, {'a', 'b'}}));
}

TEST(Unicode, LenientDecodingReplacesMaximalSubparts) {
  // No valid sequence starts with E0 80, so each byte gets its own replacement. F1 80 80 below is
  // the start of a valid one, so its three bytes share a single replacement.
  EXPECT_EQ(decode("\xE0\x80z", lenientMode), (Decoded{sourceInvalid, 3, {0xFFFD, 0xFFFD, 'z'}}));
  EXPECT_EQ(decode("\xF1\x80\x80z", lenientMode), (Decoded{sourceInvalid, 4, {0xFFFD, 'z'}}));
  // At the end of the input, lenient mode reports a cut-off sequence as sourceInvalid, not as
  // sourceTruncated.
  EXPECT_EQ(decode("z\xF0\x90", lenientMode), (Decoded{sourceInvalid, 3, {'z', 0xFFFD}}));
  EXPECT_EQ(decode("z\xF0\x90", lenientMode, /*Room=*/1), (Decoded{targetExhausted, 1, {'z'}}));
}

TEST(Unicode, ColumnWidths) {
  using sys::unicode::InvalidUTF8, sys::unicode::NonPrintableCharacter;
  const std::pair<StringRef, int> Cases[] = {
      {"", 0},
      {"a\u00AD\uE000", 3},
      {"\u4E2D\U00020000", 4},
      {"e\u0301", 1},
      {"a\t", NonPrintableCharacter},
      {"\u200B", NonPrintableCharacter},
      {"\u20BA", 1},                     // The one character that version 6.2 added.
      {"\u20BB", NonPrintableCharacter}, // Assigned later.
      {"\xC3", InvalidUTF8},
      {"\xC0\x80", InvalidUTF8},
  };
  for (const auto& [Text, Width] : Cases)
    EXPECT_EQ(sys::unicode::columnWidthUTF8(Text), Width) << Text;
  EXPECT_FALSE(sys::unicode::isPrintable(-1));
  EXPECT_FALSE(sys::unicode::isPrintable(0x110000));
}

} // namespace
