// The operations of BitVector that walk all of its words.

#include "vorn/ADT/BitVector.h"

#include "vorn/ADT/Hashing.h"

namespace vorn {

void BitVector::resize(unsigned NewSize, bool Value) {
  if (Value && Size % WordBits != 0)
    Bits.back() |= ~(maskOf(Size) - 1);
  Bits.resize((size_t(NewSize) + WordBits - 1) / WordBits, Value ? ~Word(0) : 0);
  Size = NewSize;
  if (Size % WordBits != 0)
    Bits.back() &= maskOf(Size) - 1;
}

unsigned BitVector::count() const {
  unsigned Count = 0;
  for (const Word Piece : Bits)
    Count += std::popcount(Piece);
  return Count;
}

int BitVector::find_last() const {
  for (size_t I = Bits.size(); I-- != 0;) {
    if (Bits[I] != 0)
      return static_cast<int>(I * WordBits + std::bit_width(Bits[I]) - 1);
  }
  return -1;
}

bool BitVector::anyCommon(const BitVector& Other) const {
  for (size_t I = 0, Shared = std::min(Bits.size(), Other.Bits.size()); I != Shared; ++I) {
    if (Bits[I] & Other.Bits[I])
      return true;
  }
  return false;
}

bool BitVector::isSubsetOf(const BitVector& Other) const {
  for (size_t I = 0; I != Bits.size(); ++I) {
    if (Bits[I] & ~(I < Other.Bits.size() ? Other.Bits[I] : 0))
      return false;
  }
  return true;
}

BitVector& BitVector::operator|=(const BitVector& Other) {
  if (Size < Other.Size)
    resize(Other.Size);
  for (size_t I = 0; I != Other.Bits.size(); ++I)
    Bits[I] |= Other.Bits[I];
  return *this;
}

BitVector& BitVector::operator&=(const BitVector& Other) {
  for (size_t I = 0; I != Bits.size(); ++I)
    Bits[I] &= I < Other.Bits.size() ? Other.Bits[I] : 0;
  return *this;
}

size_t BitVector::hash() const { return hash_combine_range(Bits.begin(), Bits.end()); }

} // namespace vorn
