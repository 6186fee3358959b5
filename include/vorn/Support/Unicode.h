// How much room text takes on a terminal, by the character properties of Unicode 6.2.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn::sys {
namespace unicode {

/// The results of `columnWidthUTF8` that are not widths.
constexpr int NonPrintableCharacter = -1;
constexpr int InvalidUTF8 = -2;

/// False for controls, surrogates, invisible formatting characters and unassigned code points.
bool isPrintable(int CodePoint);

/// The number of columns that `Text` fills: none for a combining mark, two for a wide character.
int columnWidthUTF8(StringRef Text);

} // namespace unicode

namespace locale {

/// The width of text in the terminal's encoding, which on this platform is taken to be UTF-8.
inline int columnWidth(StringRef Text) { return unicode::columnWidthUTF8(Text); }

} // namespace locale
} // namespace vorn::sys
