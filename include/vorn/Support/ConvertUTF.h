// Conversions between the encoding forms of Unicode.

#pragma once

#include "vorn/ADT/ArrayRef.h"

#include <cstdint>
#include <string>

namespace vorn {

using UTF8 = uint8_t;
using UTF16 = uint16_t;
using UTF32 = uint32_t;

enum ConversionResult {
  conversionComplete,
  sourceTruncated, ///< The input ends inside a sequence.
  targetExhausted,
  sourceInvalid,
};

enum ConversionMode {
  strictMode,  ///< Stop at the first ill-formed sequence.
  lenientMode, ///< Replace or pass it, and go on.
};

/// Converts units in the machine's byte order, and moves both start pointers past what has been
/// converted. Lenient mode encodes a surrogate without a partner like any other value.
ConversionResult ConvertUTF16toUTF8(const UTF16** SourceStart, const UTF16* SourceEnd,
                                    UTF8** TargetStart, UTF8* TargetEnd, ConversionMode Mode);

/// Decodes UTF-8, and moves both start pointers past what has been converted. Lenient mode writes
/// U+FFFD for each maximal subpart of an ill-formed sequence, and still reports `sourceInvalid`.
ConversionResult ConvertUTF8toUTF32(const UTF8** SourceStart, const UTF8* SourceEnd,
                                    UTF32** TargetStart, UTF32* TargetEnd, ConversionMode Mode);

/// The length, 1 to 6, that a first byte announces, whether or not it may start a sequence.
unsigned getNumBytesForUTF8(UTF8 FirstByte);

/// True when the bytes start with the mark of either byte order.
bool hasUTF16ByteOrderMark(ArrayRef<char> Bytes);

/// Converts UTF-16 in the byte order of its mark, or else the machine's, into the empty `Out`,
/// dropping the mark. For ill-formed input the result is false and `Out` stays empty.
bool convertUTF16ToUTF8String(ArrayRef<char> Bytes, std::string& Out);

} // namespace vorn
