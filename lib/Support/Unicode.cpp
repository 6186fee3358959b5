// Character sets, and the widths that follow from them.

#include "vorn/Support/Unicode.h"

#include "vorn/Support/ConvertUTF.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <cassert>
#include <span>

// Measures how many columns UTF-8 text takes. columnWidthUTF8 decodes one code point at a time,
// checks it with isPrintable, then adds the 0, 1 or 2 that printableWidth gives. The first bad
// code point ends the walk with InvalidUTF8 or NonPrintableCharacter in place of a width. The
// range tables are searched through UnicodeCharSet objects, built as function statics on first
// use.
#define DEBUG_TYPE "unicode"

namespace vorn::sys::unicode {
namespace {

/// Both bounds are included.
struct CharRange {
  UTF32 Lower;
  UTF32 Upper;
};

#include "UnicodeTables.inc"

constexpr CharRange DoubleWidthCharacterRanges[] = {
    {0x1100, 0x11FF}, {0x2329, 0x232A}, {0x2E80, 0x303E},   {0x3040, 0xA4CF},   {0xAC00, 0xD7A3},
    {0xD7B0, 0xD7C6}, {0xD7CB, 0xD7FB}, {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x2A6DF}, {0x2A700, 0x2B81F}, {0x2F800, 0x2FA1F},
};

/// A set of code points, given as a table of ascending ranges that do not overlap.
class UnicodeCharSet {
public:
  explicit UnicodeCharSet(std::span<const CharRange> Ranges) : CharRanges(Ranges) {
    assert(rangesAreValid());
  }

  bool contains(UTF32 CodePoint) const {
    // Finds the first range whose Upper is not below CodePoint, which holds it only if Lower is
    // not above it. For 0x303F among the double-width ranges that is 0x3040 to 0xA4CF, so the
    // answer is no. The search relies on the order that rangesAreValid checks.
    const auto Range = std::ranges::lower_bound(CharRanges, CodePoint, {}, &CharRange::Upper);
    return Range != CharRanges.end() && Range->Lower <= CodePoint;
  }

private:
  bool rangesAreValid() const {
    const CharRange* Previous = nullptr;
    for (const CharRange& Range : CharRanges) {
      // Equal bounds fail too: with both ends included, that code point would lie in two ranges.
      if (Previous && Previous->Upper >= Range.Lower) {
        DEBUG(dbgs() << format("Upper bound 0x%x should be less than succeeding lower bound 0x%x\n",
                               Previous->Upper, Range.Lower));
        return false;
      }
      if (Range.Upper < Range.Lower) {
        DEBUG(dbgs() << format("Upper bound 0x%x should not be less than lower bound 0x%x\n",
                               Range.Upper, Range.Lower));
        return false;
      }
      Previous = &Range;
    }
    return true;
  }

  std::span<const CharRange> CharRanges;
};

int printableWidth(UTF32 CodePoint) {
  static const UnicodeCharSet CombiningCharacters(CombiningCharacterRanges);
  static const UnicodeCharSet DoubleWidthCharacters(DoubleWidthCharacterRanges);
  // Zero width wins for a code point that is in both tables.
  if (CombiningCharacters.contains(CodePoint))
    return 0;
  return DoubleWidthCharacters.contains(CodePoint) ? 2 : 1;
}

} // namespace

bool isPrintable(int CodePoint) {
  constexpr int LastCodePoint = 0x10FFFF;
  static const UnicodeCharSet NonPrintables(NonPrintableRanges);
  return CodePoint >= 0 && CodePoint <= LastCodePoint && !NonPrintables.contains(CodePoint);
}

int columnWidthUTF8(StringRef Text) {
  int Width = 0;
  while (!Text.empty()) {
    const size_t Length = getNumBytesForUTF8(Text[0]);
    const auto* Source = reinterpret_cast<const UTF8*>(Text.data());
    UTF32 CodePoint = 0;
    UTF32* Target = &CodePoint;
    // The length is tested first, so that a sequence cut off at the end of Text is not read past
    // it.
    if (Length > Text.size() || ConvertUTF8toUTF32(&Source, Source + Length, &Target, Target + 1,
                                                   strictMode) != conversionComplete)
      return InvalidUTF8;
    if (!isPrintable(CodePoint))
      return NonPrintableCharacter;
    Width += printableWidth(CodePoint);
    Text = Text.drop_front(Length);
  }
  return Width;
}

} // namespace vorn::sys::unicode
