// A set of numbers that may be large but come in clusters.

#pragma once

#include "vorn/ADT/ForwardIterator.h"
#include "vorn/ADT/SmallVector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace vorn {

/// A sorted array of those blocks of ElementSize bits that have a member. Iterates over the members
/// in ascending order; adding one invalidates the iterators.
template <unsigned ElementSize = 128>
class SparseBitVector {
  static constexpr unsigned WordBits = 64;
  static_assert(ElementSize % WordBits == 0);

  struct Element {
    /// The number of the first bit, divided by ElementSize.
    unsigned Index;
    /// Never all zero.
    std::array<uint64_t, ElementSize / WordBits> Words{};

    /// The first set bit from Start on, or ElementSize.
    unsigned findFrom(unsigned Start) const {
      for (; Start < ElementSize; Start += WordBits - Start % WordBits) {
        if (const uint64_t Rest = Words[Start / WordBits] >> Start % WordBits)
          return Start + std::countr_zero(Rest);
      }
      return ElementSize;
    }
    bool operator==(const Element&) const = default;
  };

public:
  using value_type = unsigned;

  class iterator : public ForwardIterator<iterator, unsigned> {
  public:
    iterator() = default;
    iterator(const Element* First, const Element* End)
        : Current(First), End(End), Bit(First == End ? 0 : First->findFrom(0)) {}

    unsigned operator*() const { return Current->Index * ElementSize + Bit; }
    iterator& operator++() {
      Bit = Current->findFrom(Bit + 1);
      if (Bit == ElementSize)
        *this = {Current + 1, End};
      return *this;
    }
    bool operator==(const iterator& Other) const {
      return Current == Other.Current && Bit == Other.Bit;
    }

  private:
    const Element* Current = nullptr;
    const Element* End = nullptr;
    unsigned Bit = 0;
  };
  using const_iterator = iterator;

  iterator begin() const { return {Elements.begin(), Elements.end()}; }
  iterator end() const { return {Elements.end(), Elements.end()}; }

  [[nodiscard]] bool empty() const { return Elements.empty(); }
  /// The number of members.
  unsigned count() const {
    unsigned Count = 0;
    for (const Element& Block : Elements) {
      for (const uint64_t Word : Block.Words)
        Count += std::popcount(Word);
    }
    return Count;
  }
  /// The smallest member, or -1.
  int find_first() const { return empty() ? -1 : static_cast<int>(*begin()); }

  bool test(unsigned Bit) const {
    const size_t At = lowerBound(Bit / ElementSize);
    return isAt(At, Bit / ElementSize) && (Elements[At].Words[wordOf(Bit)] & maskOf(Bit));
  }

  void set(unsigned Bit) {
    const size_t At = lowerBound(Bit / ElementSize);
    if (!isAt(At, Bit / ElementSize))
      Elements.insert(Elements.begin() + At, Element{Bit / ElementSize});
    Elements[At].Words[wordOf(Bit)] |= maskOf(Bit);
  }

  void clear() { Elements.clear(); }

  /// Returns whether a member was added.
  bool operator|=(const SparseBitVector& Other) {
    bool Changed = false;
    SmallVector<Element, 4> Missing;
    for (const Element& Block : Other.Elements) {
      const size_t At = lowerBound(Block.Index);
      if (!isAt(At, Block.Index)) {
        Missing.push_back(Block);
        continue;
      }
      for (size_t I = 0; I != Block.Words.size(); ++I) {
        Changed |= (Block.Words[I] & ~Elements[At].Words[I]) != 0;
        Elements[At].Words[I] |= Block.Words[I];
      }
    }
    mergeIn(Missing);
    return Changed || !Missing.empty();
  }

  bool operator==(const SparseBitVector&) const = default;

private:
  static unsigned wordOf(unsigned Bit) { return Bit % ElementSize / WordBits; }
  static uint64_t maskOf(unsigned Bit) { return uint64_t(1) << Bit % WordBits; }

  size_t lowerBound(unsigned Index) const {
    return std::ranges::lower_bound(Elements, Index, {}, &Element::Index) - Elements.begin();
  }
  bool isAt(size_t At, unsigned Index) const {
    return At != Elements.size() && Elements[At].Index == Index;
  }

  /// Merges from the back, so that every element moves at most once.
  void mergeIn(const SmallVectorImpl<Element>& Sorted) {
    size_t Own = Elements.size();
    Elements.append(Sorted.begin(), Sorted.end());
    for (size_t New = Sorted.size(), Out = Elements.size(); New != 0;) {
      const bool OwnIsGreater = Own != 0 && Elements[Own - 1].Index > Sorted[New - 1].Index;
      Elements[--Out] = OwnIsGreater ? Elements[--Own] : Sorted[--New];
    }
  }

  SmallVector<Element, 1> Elements;
};

} // namespace vorn
