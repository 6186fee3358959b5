// An unsigned integer of any width, for masks over instruction words.

#pragma once

#include "vorn/ADT/SmallVector.h"

#include <cassert>
#include <cstdint>

namespace vorn {

/// An integer of a fixed number of bits. Up to 64 of them need no allocation.
class APInt {
public:
  /// Value is cut to BitWidth bits, or extended: with its sign if IsSigned, otherwise with zeros.
  APInt(unsigned BitWidth, uint64_t Value, bool IsSigned = false);

  unsigned getBitWidth() const { return BitWidth; }

  void setBit(unsigned Index) {
    assert(Index < BitWidth && "the bit lies outside the integer");
    Words[Index / WordBits] |= uint64_t(1) << Index % WordBits;
  }

  /// The width without the leading zeros.
  unsigned getActiveBits() const;
  unsigned countLeadingZeros() const { return BitWidth - getActiveBits(); }
  /// Whether the value is not zero.
  explicit operator bool() const { return getActiveBits() != 0; }

  /// The value, which must fit.
  uint64_t getZExtValue() const {
    assert(getActiveBits() <= 64 && "Too many bits for uint64_t");
    return Words.front();
  }

private:
  static constexpr unsigned WordBits = 64;

  unsigned BitWidth;
  /// The least significant first; the bits beyond BitWidth are clear.
  SmallVector<uint64_t, 1> Words;
};

} // namespace vorn
