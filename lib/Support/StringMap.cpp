// Probing and rebuilding for all StringMaps.

#include "vorn/ADT/StringMap.h"

#include <cassert>
#include <optional>

namespace vorn {

// Finds keys by open addressing in a table whose size is a power of two. A probe ends at the key
// or at an empty bucket, and in the latter case offers the first tombstone it passed for reuse.
// Inserting goes through LookupBucketFor and then fillBucket, which may rebuild the table and so
// returns the entry's final index. Rebuilding keeps some buckets empty, without which a probe for
// an absent key would never end.
size_t StringMapImpl::probe(StringRef Key, uint32_t FullHash) const {
  const size_t Mask = Buckets.size() - 1;
  std::optional<size_t> FirstTombstone;
  // The growing steps give the offsets 0, 1, 3, 6 and so on, which reach every bucket when the
  // size is a power of two.
  for (size_t Index = FullHash & Mask, Step = 1;; Index = (Index + Step++) & Mask) {
    const Bucket& Slot = Buckets[Index];
    if (Slot.Entry) {
      const char* Characters = static_cast<const char*>(Slot.Entry) + ItemSize;
      if (Slot.FullHash == FullHash && StringRef(Characters, Slot.KeyLength) == Key)
        return Index;
    } else if (!Slot.isTombstone()) {
      return FirstTombstone.value_or(Index);
    } else if (!FirstTombstone) {
      FirstTombstone = Index;
    }
  }
}

size_t StringMapImpl::FindKey(StringRef Key) const {
  // A map without buckets must not reach probe, which reads at least one.
  if (empty())
    return Buckets.size();
  const size_t Index = probe(Key, hash(Key));
  return Buckets[Index].Entry ? Index : Buckets.size();
}

size_t StringMapImpl::LookupBucketFor(StringRef Key, uint32_t FullHash) {
  if (Buckets.empty())
    Buckets.resize(16);
  return probe(Key, FullHash);
}

size_t StringMapImpl::fillBucket(size_t Index, const Bucket& Contents) {
  NumTombstones -= Buckets[Index].isTombstone();
  Buckets[Index] = Contents;
  ++NumItems;
  assert(NumItems + NumTombstones <= Buckets.size());
  return RehashTable(Index);
}

void* StringMapImpl::RemoveKey(StringRef Key) {
  const size_t Index = FindKey(Key);
  if (Index == Buckets.size())
    return nullptr;
  --NumItems;
  ++NumTombstones;
  // The tombstone keeps probes going to keys that were placed beyond this bucket. The removed
  // entry is handed to the caller.
  return std::exchange(Buckets[Index], {.KeyLength = 1}).Entry;
}

/// Rebuilds the table if it is too full or has too few empty buckets left, and returns where the
/// entry of bucket Index is afterwards.
size_t StringMapImpl::RehashTable(size_t Index) {
  const size_t OldSize = Buckets.size();
  // With 16 buckets, the 13th item doubles the table, as 52 exceeds 48. Otherwise it is rebuilt at
  // the same size, to clear tombstones, once 2 or fewer buckets are empty.
  const bool TooFull = size() * 4 > OldSize * 3;
  if (!TooFull && OldSize - (NumItems + NumTombstones) > OldSize / 8)
    return Index;

  std::vector<Bucket> Rebuilt(TooFull ? OldSize * 2 : OldSize);
  const size_t Mask = Rebuilt.size() - 1;
  size_t NewIndex = 0;
  for (const Bucket& Slot : Buckets) {
    if (!Slot.Entry)
      continue;
    size_t Target = Slot.FullHash & Mask;
    // The keys are known to differ, so the first free bucket will do and no texts are compared.
    for (size_t Step = 1; Rebuilt[Target].Entry; ++Step)
      Target = (Target + Step) & Mask;
    Rebuilt[Target] = Slot;
    if (&Slot == &Buckets[Index])
      NewIndex = Target;
  }
  Buckets = std::move(Rebuilt);
  NumTombstones = 0;
  return NewIndex;
}

} // namespace vorn
