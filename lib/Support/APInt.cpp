// Construction and measuring of wide integers.

#include "vorn/ADT/APInt.h"

#include <bit>

namespace vorn {

APInt::APInt(unsigned BitWidth, uint64_t Value, bool IsSigned) : BitWidth(BitWidth), Words{Value} {
  assert(BitWidth && "bitwidth too small");
  const bool IsNegative = IsSigned && static_cast<int64_t>(Value) < 0;
  Words.resize((BitWidth - 1) / WordBits + 1, IsNegative ? ~uint64_t(0) : 0);
  if (const unsigned TopBits = BitWidth % WordBits)
    Words.back() &= (uint64_t(1) << TopBits) - 1;
}

unsigned APInt::getActiveBits() const {
  for (size_t I = Words.size(); I-- != 0;) {
    if (Words[I] != 0)
      return static_cast<unsigned>(I * WordBits + std::bit_width(Words[I]));
  }
  return 0;
}

} // namespace vorn
