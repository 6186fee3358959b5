// A dense set of small numbers, one bit each.

#pragma once

#include "vorn/ADT/ForwardIterator.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vorn {

/// A sequence of bits. The operations on two vectors treat the bits that one of them lacks as
/// clear.
class BitVector {
  using Word = uint64_t;
  static constexpr unsigned WordBits = 64;

public:
  /// A bit that can be assigned to.
  class reference {
  public:
    reference(BitVector& Owner, unsigned Index) : Owner(Owner), Index(Index) {}
    reference(const reference&) = default;

    operator bool() const { return Owner.test(Index); }
    reference& operator=(bool Value) {
      Value ? Owner.set(Index) : Owner.reset(Index);
      return *this;
    }
    reference& operator=(const reference& Other) { return *this = static_cast<bool>(Other); }

  private:
    BitVector& Owner;
    unsigned Index;
  };

  /// Walks the positions of the set bits in ascending order. Bits may change on the way.
  class SetBitIterator : public ForwardIterator<SetBitIterator, unsigned> {
  public:
    SetBitIterator() = default;
    SetBitIterator(const BitVector* Owner, int Position) : Owner(Owner), Position(Position) {}

    unsigned operator*() const { return Position; }
    SetBitIterator& operator++() {
      Position = Owner->find_next(Position);
      return *this;
    }
    bool operator==(const SetBitIterator& Other) const { return Position == Other.Position; }

  private:
    const BitVector* Owner = nullptr;
    int Position = -1;
  };

  struct SetBitRange {
    const BitVector* Owner;
    SetBitIterator begin() const { return {Owner, Owner->find_first()}; }
    SetBitIterator end() const { return {Owner, -1}; }
  };

  BitVector() = default;
  explicit BitVector(unsigned Size, bool Value = false) { resize(Size, Value); }
  BitVector(const BitVector&) = default;
  BitVector(BitVector&& Other) noexcept
      : Bits(std::move(Other.Bits)), Size(std::exchange(Other.Size, 0)) {}
  BitVector& operator=(const BitVector&) = default;
  BitVector& operator=(BitVector&& Other) noexcept {
    Bits.swap(Other.Bits);
    std::swap(Size, Other.Size);
    return *this;
  }

  /// The number of bits, set or not.
  unsigned size() const { return Size; }
  [[nodiscard]] bool empty() const { return Size == 0; }
  /// New bits take Value.
  void resize(unsigned NewSize, bool Value = false);

  bool test(unsigned Index) const { return Bits[wordOf(Index)] & maskOf(Index); }
  bool operator[](unsigned Index) const { return test(Index); }
  reference operator[](unsigned Index) { return {*this, Index}; }

  BitVector& set(unsigned Index) {
    Bits[wordOf(Index)] |= maskOf(Index);
    return *this;
  }
  BitVector& reset(unsigned Index) {
    Bits[wordOf(Index)] &= ~maskOf(Index);
    return *this;
  }
  /// Clears all bits and keeps the size.
  BitVector& reset() {
    std::fill(Bits.begin(), Bits.end(), 0);
    return *this;
  }

  bool any() const { return find_first() >= 0; }
  bool none() const { return !any(); }
  /// The number of set bits.
  unsigned count() const;

  /// The position of the first set bit, or -1.
  int find_first() const { return findFrom(0); }
  /// The position of the first set bit after Previous, or -1.
  int find_next(unsigned Previous) const { return findFrom(Previous + 1); }
  /// The position of the last set bit, or -1.
  int find_last() const;
  /// For `for (unsigned Position : Set.set_bits())`.
  SetBitRange set_bits() const { return {this}; }

  bool anyCommon(const BitVector& Other) const;
  bool isSubsetOf(const BitVector& Other) const;
  /// Grows to the size of Other if that is larger.
  BitVector& operator|=(const BitVector& Other);
  BitVector& operator&=(const BitVector& Other);
  /// Equal vectors have the same size, too.
  bool operator==(const BitVector&) const = default;
  size_t hash() const;

private:
  size_t wordOf(unsigned Index) const {
    assert(Index < Size && "Out-of-bounds Bit access.");
    return Index / WordBits;
  }
  static Word maskOf(unsigned Index) { return Word(1) << Index % WordBits; }

  int findFrom(unsigned Start) const {
    Word Wanted = ~(maskOf(Start) - 1);
    for (size_t I = Start / WordBits; I < Bits.size(); ++I, Wanted = ~Word(0)) {
      if (const Word Found = Bits[I] & Wanted)
        return static_cast<int>(I * WordBits) + std::countr_zero(Found);
    }
    return -1;
  }

  /// Just enough words for Size bits; the bits of the last one beyond Size are clear.
  std::vector<Word> Bits;
  unsigned Size = 0;
};

} // namespace vorn

template <>
struct std::hash<vorn::BitVector> {
  size_t operator()(const vorn::BitVector& Bits) const { return Bits.hash(); }
};
