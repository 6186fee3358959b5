// A hash map from texts, which it copies into its entries.

#pragma once

#include "vorn/ADT/ForwardIterator.h"
#include "vorn/ADT/StringRef.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

/// The table of a StringMap, apart from the type of its values.
///
/// The order of the buckets shows in the program's output (the help text, for one), so the hash
/// function, the probe sequence and the moments of rebuilding are part of the behaviour.
class StringMapImpl {
public:
  size_t size() const { return NumItems; }
  [[nodiscard]] bool empty() const { return NumItems == 0; }
  size_t getNumBuckets() const { return Buckets.size(); }

  bool contains(StringRef Key) const { return FindKey(Key) != Buckets.size(); }
  size_t count(StringRef Key) const { return contains(Key); }

protected:
  struct Bucket {
    /// One block: the characters of the key and a NUL lie ItemSize bytes after its start.
    void* Entry = nullptr;
    uint32_t FullHash = 0;
    /// Without an entry, non-zero marks a tombstone.
    uint32_t KeyLength = 0;

    bool isTombstone() const { return !Entry && KeyLength != 0; }
  };

  explicit StringMapImpl(size_t ItemSize) : ItemSize(static_cast<uint32_t>(ItemSize)) {}

  static uint32_t hash(StringRef Key) {
    uint32_t Hash = 0;
    for (const unsigned char Byte : Key)
      Hash = Hash * 33 + Byte;
    return Hash;
  }

  /// The bucket that holds Key, or the number of buckets.
  size_t FindKey(StringRef Key) const;
  /// The bucket that holds Key or, failing that, the one that it belongs in.
  size_t LookupBucketFor(StringRef Key, uint32_t FullHash);
  /// Fills a free bucket, and returns where the entry is once the table has made room for more.
  size_t fillBucket(size_t Index, const Bucket& Contents);
  /// Leaves a tombstone and returns the entry, which is the caller's to destroy; null without one.
  void* RemoveKey(StringRef Key);

  void swap(StringMapImpl& Other) noexcept {
    Buckets.swap(Other.Buckets);
    std::swap(NumItems, Other.NumItems);
    std::swap(NumTombstones, Other.NumTombstones);
  }

  std::vector<Bucket> Buckets;

private:
  size_t probe(StringRef Key, uint32_t FullHash) const;
  size_t RehashTable(size_t Index);

  uint32_t NumItems = 0;
  uint32_t NumTombstones = 0;
  uint32_t ItemSize;
};

/// The key, whose characters the map owns and ends with a NUL, and the value.
template <typename ValueT>
using StringMapEntry = std::pair<const StringRef, ValueT>;

/// Walks the entries in bucket order. EntryT is a StringMapEntry, const or not.
template <typename EntryT, typename BucketT>
class StringMapIterator : public ForwardIterator<StringMapIterator<EntryT, BucketT>, EntryT&> {
public:
  StringMapIterator() = default;
  StringMapIterator(const BucketT* First, const BucketT* End) : Current(First), End(End) {
    while (Current != End && !Current->Entry)
      ++Current;
  }
  operator StringMapIterator<const EntryT, BucketT>() const requires(!std::is_const_v<EntryT>) {
    return {Current, End};
  }

  EntryT& operator*() const { return *static_cast<EntryT*>(Current->Entry); }
  StringMapIterator& operator++() { return *this = {Current + 1, End}; }
  bool operator==(const StringMapIterator& Other) const { return Current == Other.Current; }

private:
  const BucketT* Current = nullptr;
  const BucketT* End = nullptr;
};

/// A map with the interface of std::unordered_map. Inserting invalidates iterators, but entries
/// stay at their addresses. The order of iteration is fixed by the keys and the order they came in.
template <typename ValueT>
class StringMap : public StringMapImpl {
public:
  using mapped_type = ValueT;
  using value_type = StringMapEntry<ValueT>;
  using iterator = StringMapIterator<value_type, Bucket>;
  using const_iterator = StringMapIterator<const value_type, Bucket>;

  StringMap() : StringMapImpl(sizeof(value_type)) {}
  StringMap(const StringMap& Other) : StringMapImpl(Other) {
    for (Bucket& Slot : Buckets) {
      if (const auto* Original = static_cast<const value_type*>(Slot.Entry))
        Slot.Entry = createEntry(Original->first, Original->second);
    }
  }
  StringMap(StringMap&& Other) noexcept : StringMap() { swap(Other); }
  StringMap& operator=(StringMap Other) noexcept {
    swap(Other);
    return *this;
  }
  ~StringMap() {
    for (value_type& Entry : *this)
      destroyEntry(Entry);
  }

  iterator begin() { return iteratorAt(0); }
  const_iterator begin() const { return iteratorAt(0); }
  iterator end() { return iteratorAt(Buckets.size()); }
  const_iterator end() const { return iteratorAt(Buckets.size()); }
  iterator find(StringRef Key) { return iteratorAt(FindKey(Key)); }
  const_iterator find(StringRef Key) const { return iteratorAt(FindKey(Key)); }

  /// A copy of the key's value, or a value-initialised one.
  ValueT lookup(StringRef Key) const {
    const const_iterator Found = find(Key);
    return Found == end() ? ValueT() : Found->second;
  }

  /// Constructs a value from Args unless the key has one. Tells whether the key was new.
  template <typename... ArgTypes>
  std::pair<iterator, bool> emplace_second(StringRef Key, ArgTypes&&... Args) {
    const uint32_t FullHash = hash(Key);
    const size_t Index = LookupBucketFor(Key, FullHash);
    if (Buckets[Index].Entry)
      return {iteratorAt(Index), false};
    const Bucket Contents{createEntry(Key, std::forward<ArgTypes>(Args)...), FullHash,
                          static_cast<uint32_t>(Key.size())};
    return {iteratorAt(fillBucket(Index, Contents)), true};
  }
  std::pair<iterator, bool> insert(std::pair<StringRef, ValueT> Entry) {
    return emplace_second(Entry.first, std::move(Entry.second));
  }
  ValueT& operator[](StringRef Key) { return emplace_second(Key).first->second; }

  /// Returns whether the key was there. Iterators to other entries stay valid.
  bool erase(StringRef Key) {
    auto* Entry = static_cast<value_type*>(RemoveKey(Key));
    if (Entry)
      destroyEntry(*Entry);
    return Entry != nullptr;
  }
  void erase(const_iterator Position) { erase(Position->first); }

  void clear() { *this = StringMap(); }

private:
  iterator iteratorAt(size_t Index) const {
    return {Buckets.data() + Index, Buckets.data() + Buckets.size()};
  }

  template <typename... ArgTypes>
  static value_type* createEntry(StringRef Key, ArgTypes&&... Args) {
    void* Block = ::operator new(sizeof(value_type) + Key.size() + 1);
    char* Characters = static_cast<char*>(Block) + sizeof(value_type);
    Characters[Key.copy(Characters, Key.size())] = '\0';
    return std::construct_at(static_cast<value_type*>(Block), std::piecewise_construct,
                             std::tuple(Characters, Key.size()),
                             std::forward_as_tuple(std::forward<ArgTypes>(Args)...));
  }

  static void destroyEntry(value_type& Entry) {
    std::destroy_at(&Entry);
    ::operator delete(&Entry);
  }
};

} // namespace vorn
