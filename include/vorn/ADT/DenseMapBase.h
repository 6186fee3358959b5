// The open-addressing hash table behind DenseMap and DenseSet.

#pragma once

#include "vorn/ADT/DenseMapInfo.h"
#include "vorn/ADT/ForwardIterator.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace vorn {

/// A power-of-two array of buckets, probed in steps of 1, 2, 3, ... BucketT is the key itself or a
/// pair that begins with it.
///
/// Whether a bucket is in use is kept in a separate tag byte rather than in reserved key values,
/// because keys come from the input and can have any value. The tag of a live bucket also holds
/// seven bits of the hash, which settles most comparisons without touching the bucket.
template <typename KeyT, typename BucketT, typename KeyInfoT>
class DenseMapBase {
  static constexpr bool IsSet = std::is_same_v<KeyT, BucketT>;

  template <typename Element>
  class Iterator : public ForwardIterator<Iterator<Element>, Element&> {
  public:
    Iterator() = default;
    Iterator(const DenseMapBase* Table, uint32_t Index)
        : Table(Table), Index(Index), Epoch(Table->Epoch) {}
    /// A const_iterator from an iterator.
    template <std::same_as<std::remove_const_t<Element>> Mutable>
    Iterator(const Iterator<Mutable>& Other)
        : Table(Other.Table), Index(Other.Index), Epoch(Other.Epoch) {}

    Element& operator*() const {
      assert(isHandleInSync() && "invalid iterator access!");
      return Table->Buckets[Index];
    }
    Iterator& operator++() {
      assert(isHandleInSync() && "invalid iterator access!");
      Index = Table->firstLiveFrom(Index + 1);
      return *this;
    }
    bool operator==(const Iterator& Other) const { return Index == Other.Index; }

  private:
    template <typename>
    friend class Iterator;
    friend DenseMapBase;

    bool isHandleInSync() const { return Epoch == Table->Epoch; }

    const DenseMapBase* Table = nullptr;
    uint32_t Index = 0;
    uint32_t Epoch = 0;
  };

public:
  using key_type = KeyT;
  using value_type = BucketT;
  using const_iterator = Iterator<const BucketT>;
  using iterator = std::conditional_t<IsSet, const_iterator, Iterator<BucketT>>;

  DenseMapBase() = default;
  DenseMapBase(const DenseMapBase& Other) {
    reserve(Other.size());
    for (const BucketT& Entry : Other)
      emplaceIfAbsent(keyOf(Entry), Entry);
  }
  DenseMapBase(DenseMapBase&& Other) noexcept { swap(Other); }
  DenseMapBase& operator=(DenseMapBase Other) noexcept {
    swap(Other);
    return *this;
  }
  ~DenseMapBase() {
    destroyEntries();
    ::operator delete(Buckets);
  }

  size_t size() const { return NumEntries; }
  [[nodiscard]] bool empty() const { return NumEntries == 0; }
  size_t getNumBuckets() const { return NumBuckets; }

  iterator begin() { return {this, firstLiveFrom(0)}; }
  const_iterator begin() const { return {this, firstLiveFrom(0)}; }
  iterator end() { return {this, NumBuckets}; }
  const_iterator end() const { return {this, NumBuckets}; }

  iterator find(const KeyT& Key) { return {this, indexOf(Key)}; }
  const_iterator find(const KeyT& Key) const { return {this, indexOf(Key)}; }
  bool contains(const KeyT& Key) const { return indexOf(Key) != NumBuckets; }
  size_t count(const KeyT& Key) const { return contains(Key); }

  /// Returns whether the key was there. Iterators to other entries stay valid.
  bool erase(const KeyT& Key) {
    const const_iterator Found = find(Key);
    if (Found.Index == NumBuckets)
      return false;
    erase(Found);
    return true;
  }
  void erase(const_iterator Position) {
    std::destroy_at(&*Position);
    tags()[Position.Index] = TombstoneTag;
    --NumEntries;
    ++NumTombstones;
  }

  /// Also gives the memory back, so that a table that once was large is cheap to reuse.
  void clear() { DenseMapBase().swap(*this); }

  /// Makes room for Count entries.
  void reserve(size_t Count) {
    if (Count != 0 && Count * 4 >= getNumBuckets() * 3)
      grow(Count * 4 / 3 + 1);
  }

  void swap(DenseMapBase& Other) noexcept {
    std::swap(Buckets, Other.Buckets);
    std::swap(NumBuckets, Other.NumBuckets);
    std::swap(NumEntries, Other.NumEntries);
    std::swap(NumTombstones, Other.NumTombstones);
    ++Epoch;
    ++Other.Epoch;
  }

protected:
  /// Constructs a bucket from Args unless Key is there already.
  template <typename... ArgTypes>
  std::pair<iterator, bool> emplaceIfAbsent(const KeyT& Key, ArgTypes&&... Args) {
    const uint64_t Hash = hashOf(Key);
    if (const uint32_t Found = LookupBucketFor(Key, Hash); Found != NumBuckets)
      return {iterator(this, Found), false};
    // The arguments may refer to entries, so they are read before the table is rebuilt.
    BucketT Entry(std::forward<ArgTypes>(Args)...);
    makeRoomForOneMore();
    return {iterator(this, place(std::move(Entry), Hash)), true};
  }

private:
  static constexpr uint8_t EmptyTag = 0;
  static constexpr uint8_t TombstoneTag = 1;
  static constexpr uint8_t LiveBit = 0x80;
  static constexpr size_t MinBuckets = 64;

  static uint64_t hashOf(const KeyT& Key) { return scrambleBits(KeyInfoT::getHashValue(Key)); }
  static uint8_t tagOf(uint64_t Hash) { return LiveBit | Hash >> 57; }
  static const KeyT& keyOf(const BucketT& Entry) {
    if constexpr (IsSet)
      return Entry;
    else
      return Entry.first;
  }

  /// The tags follow the buckets in the same block.
  uint8_t* tags() const { return reinterpret_cast<uint8_t*>(Buckets + NumBuckets); }

  uint32_t firstLiveFrom(uint32_t Index) const {
    while (Index != NumBuckets && !(tags()[Index] & LiveBit))
      ++Index;
    return Index;
  }

  uint32_t indexOf(const KeyT& Key) const { return LookupBucketFor(Key, hashOf(Key)); }

  /// The bucket that holds Key, or NumBuckets.
  uint32_t LookupBucketFor(const KeyT& Key, uint64_t Hash) const {
    if (NumEntries == 0)
      return NumBuckets;
    const uint32_t Mask = NumBuckets - 1;
    for (uint32_t Index = Hash & Mask, Step = 1;; Index = (Index + Step++) & Mask) {
      const uint8_t Tag = tags()[Index];
      if (Tag == tagOf(Hash) && KeyInfoT::isEqual(keyOf(Buckets[Index]), Key))
        return Index;
      if (Tag == EmptyTag)
        return NumBuckets;
    }
  }

  /// Puts an entry with a new key into the first free bucket on its path.
  uint32_t place(BucketT&& Entry, uint64_t Hash) {
    const uint32_t Mask = NumBuckets - 1;
    uint32_t Index = Hash & Mask;
    for (uint32_t Step = 1; tags()[Index] & LiveBit; ++Step)
      Index = (Index + Step) & Mask;
    NumTombstones -= tags()[Index] == TombstoneTag;
    tags()[Index] = tagOf(Hash);
    std::construct_at(Buckets + Index, std::move(Entry));
    ++NumEntries;
    ++Epoch;
    return Index;
  }

  /// Keeps less than three quarters of the buckets live and more than an eighth empty, so that
  /// every probe ends, and soon.
  void makeRoomForOneMore() {
    const size_t Live = size() + 1;
    if (Live * 4 >= getNumBuckets() * 3)
      grow(getNumBuckets() * 2);
    else if (NumBuckets - (Live + NumTombstones) <= NumBuckets / 8)
      grow(NumBuckets);
  }

  void grow(size_t AtLeast) {
    DenseMapBase Old(std::move(*this));
    NumBuckets = static_cast<uint32_t>(std::max(std::bit_ceil(AtLeast), MinBuckets));
    constexpr size_t BytesPerBucket = sizeof(BucketT) + sizeof(EmptyTag);
    Buckets = static_cast<BucketT*>(::operator new(getNumBuckets() * BytesPerBucket));
    std::fill_n(tags(), NumBuckets, EmptyTag);
    for (uint32_t I = Old.firstLiveFrom(0); I != Old.NumBuckets; I = Old.firstLiveFrom(I + 1))
      place(std::move(Old.Buckets[I]), hashOf(keyOf(Old.Buckets[I])));
  }

  void destroyEntries() {
    if constexpr (!std::is_trivially_destructible_v<BucketT>) {
      for (const BucketT& Entry : *this)
        std::destroy_at(&Entry);
    }
  }

  BucketT* Buckets = nullptr;
  uint32_t NumBuckets = 0;
  uint32_t NumEntries = 0;
  uint32_t NumTombstones = 0;
  /// Counts the changes that invalidate iterators, so that using a stale one is caught.
  uint32_t Epoch = 0;
};

} // namespace vorn
