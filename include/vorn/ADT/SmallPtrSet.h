// A set of pointers that allocates nothing while it holds only a few.

#pragma once

#include "vorn/ADT/ForwardIterator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

namespace vorn {

/// The slots of a SmallPtrSet, apart from the type of its pointers. While the inline slots suffice
/// they are filled from the front and searched in turn; after that the slots are a hash table.
class SmallPtrSetImplBase {
public:
  SmallPtrSetImplBase(const SmallPtrSetImplBase&) = delete;
  SmallPtrSetImplBase& operator=(const SmallPtrSetImplBase&) = delete;

  size_t size() const { return NumNonEmpty - NumTombstones; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  /// Returns to the inline slots.
  void clear();

protected:
  using Slot = uintptr_t;
  static constexpr Slot EmptyMarker = ~Slot(0);
  static constexpr Slot TombstoneMarker = ~Slot(1);
  static bool isLive(Slot Value) { return Value < TombstoneMarker; }

  SmallPtrSetImplBase(Slot* SmallArray, uint32_t SmallSize)
      : SmallArray(SmallArray),
        CurArray(SmallArray),
        SmallSize(SmallSize),
        CurArraySize(SmallSize) {}
  ~SmallPtrSetImplBase() {
    if (!isSmall())
      clear();
  }

  bool isSmall() const { return CurArray == SmallArray; }
  Slot* slotsBegin() const { return CurArray; }
  Slot* slotsEnd() const { return CurArray + (isSmall() ? NumNonEmpty : CurArraySize); }

  /// The slot that holds Pointer, or null.
  Slot* find_imp(Slot Pointer) const {
    if (isSmall()) {
      Slot* Found = std::find(slotsBegin(), slotsEnd(), Pointer);
      return Found == slotsEnd() ? nullptr : Found;
    }
    Slot* Found = FindBucketFor(Pointer);
    return *Found == Pointer ? Found : nullptr;
  }
  std::pair<Slot*, bool> insert_imp(Slot Pointer);
  bool erase_imp(Slot Pointer);

  /// Both need a set with the same number of inline slots.
  void copyFrom(const SmallPtrSetImplBase& Other);
  void moveFrom(SmallPtrSetImplBase& Other);

private:
  std::pair<Slot*, bool> insert_imp_big(Slot Pointer);
  /// The slot that holds Pointer or, failing that, the one that it belongs in.
  Slot* FindBucketFor(Slot Pointer) const;
  Slot* occupy(Slot* Free, Slot Pointer);
  void Grow(uint32_t NewSize);

  Slot* const SmallArray;
  Slot* CurArray;
  const uint32_t SmallSize;
  uint32_t CurArraySize;
  /// Live slots and tombstones.
  uint32_t NumNonEmpty = 0;
  uint32_t NumTombstones = 0;
};

/// Everything a SmallPtrSet can do; functions take this to accept any inline size. The order of
/// iteration can depend on addresses and must never reach the output.
template <typename PtrT>
class SmallPtrSetImpl : public SmallPtrSetImplBase {
  static_assert(std::is_pointer_v<PtrT>);
  using ConstPtrT = const std::remove_pointer_t<PtrT>*;

public:
  using value_type = PtrT;

  class iterator : public ForwardIterator<iterator, PtrT> {
  public:
    iterator() = default;
    iterator(const Slot* First, const Slot* End)
        : Current(std::find_if(First, End, isLive)), End(End) {}

    PtrT operator*() const { return reinterpret_cast<PtrT>(*Current); }
    iterator& operator++() { return *this = {Current + 1, End}; }
    bool operator==(const iterator& Other) const { return Current == Other.Current; }

  private:
    const Slot* Current = nullptr;
    const Slot* End = nullptr;
  };
  using const_iterator = iterator;

  iterator begin() const { return {slotsBegin(), slotsEnd()}; }
  iterator end() const { return {slotsEnd(), slotsEnd()}; }

  bool contains(ConstPtrT Pointer) const { return find_imp(toSlot(Pointer)) != nullptr; }
  size_t count(ConstPtrT Pointer) const { return contains(Pointer); }

  /// Tells whether the pointer was new.
  std::pair<iterator, bool> insert(PtrT Pointer) {
    const auto [Where, IsNew] = insert_imp(toSlot(Pointer));
    return {iterator(Where, slotsEnd()), IsNew};
  }
  template <std::input_iterator Iterator>
  void insert(Iterator First, Iterator Last) {
    for (; First != Last; ++First)
      insert(*First);
  }

  /// Returns whether the pointer was there. Iterators stay valid.
  bool erase(ConstPtrT Pointer) { return erase_imp(toSlot(Pointer)); }

protected:
  using SmallPtrSetImplBase::SmallPtrSetImplBase;

private:
  static Slot toSlot(ConstPtrT Pointer) { return reinterpret_cast<Slot>(Pointer); }
};

/// A set of pointers with N inline slots.
template <typename PtrT, unsigned N>
class SmallPtrSet : public SmallPtrSetImpl<PtrT> {
  static_assert(N > 0 && N <= 64, "the inline slots are searched one by one");

public:
  SmallPtrSet() : SmallPtrSetImpl<PtrT>(InlineSlots, N) {}
  template <std::input_iterator Iterator>
  SmallPtrSet(Iterator First, Iterator Last) : SmallPtrSet() {
    this->insert(First, Last);
  }
  SmallPtrSet(const SmallPtrSet& Other) : SmallPtrSet() { this->copyFrom(Other); }
  SmallPtrSet(SmallPtrSet&& Other) noexcept : SmallPtrSet() { this->moveFrom(Other); }
  SmallPtrSet& operator=(SmallPtrSet Other) noexcept {
    this->moveFrom(Other);
    return *this;
  }

private:
  uintptr_t InlineSlots[N];
};

} // namespace vorn
