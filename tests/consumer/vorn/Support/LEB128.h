// Numbers stored in seven bits a byte, lowest first.

#pragma once

#include <cstdint>

namespace vorn {

inline uint64_t decodeULEB128(const uint8_t* Bytes, unsigned* Length) {
  uint64_t Value = 0;
  *Length = 0;
  do {
    Value |= uint64_t{Bytes[*Length] & 0x7Fu} << 7 * *Length;
  } while (Bytes[(*Length)++] & 0x80);
  return Value;
}

} // namespace vorn
