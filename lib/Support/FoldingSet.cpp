// Profiles, and the table that finds nodes by them.

#include "vorn/ADT/FoldingSet.h"

#include "vorn/ADT/Hashing.h"

#include <cassert>
#include <utility>

namespace vorn {

// Describes nodes by profiles of 32-bit words and finds them in a hash table with linear probing.
// A failed lookup leaves the hash in an InsertPos, which InsertNode then uses to place the node.
// The bucket count stays a power of two, so a mask can replace the modulo.
void FoldingSetNodeID::AddString(StringRef Text) {
  // The length keeps "a", "bc" apart from "ab", "c".
  Words.push_back(static_cast<uint32_t>(Text.size()));
  for (; Text.size() >= 4; Text = Text.drop_front(4)) {
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Text.data());
    Words.push_back(Bytes[0] | Bytes[1] << 8 | Bytes[2] << 16 | uint32_t(Bytes[3]) << 24);
  }
  if (Text.empty())
    return;
  // For "abcdef" the words are 6, 0x64636261 and 0x6566.
  uint32_t Rest = 0;
  for (const uint8_t Byte : Text)
    Rest = Rest << 8 | Byte;
  Words.push_back(Rest);
}

uint32_t FoldingSetNodeID::ComputeHash() const {
  return static_cast<uint32_t>(hash_combine_range(Words.begin(), Words.end()));
}

FoldingSetImpl::FoldingSetImpl(unsigned Log2InitSize) {
  assert(5 < Log2InitSize && Log2InitSize < 32 && "Initial hash table size out of range");
  Buckets.resize(size_t(1) << Log2InitSize);
}

FoldingSetNode* FoldingSetImpl::FindNodeOrInsertPos(const FoldingSetNodeID& ID,
                                                    InsertPos& Position) const {
  const uint32_t Hash = ID.ComputeHash();
  Position.Hash = Hash;
  const size_t Mask = Buckets.size() - 1;
  // An empty bucket ends the search, so the table must never fill up. Comparing hashes first
  // spares most profile computations.
  for (size_t Index = Hash & Mask; Buckets[Index].Member; Index = (Index + 1) & Mask)
    if (Buckets[Index].Hash == Hash && NodeEquals(*Buckets[Index].Member, ID))
      return Buckets[Index].Member;
  return nullptr;
}

bool FoldingSetImpl::NodeEquals(const Node& Member, const FoldingSetNodeID& ID) const {
  FoldingSetNodeID Profile;
  GetNodeProfile(Member, Profile);
  return Profile == ID;
}

// With 64 buckets, the 49th node triggers growth (196 > 192). Position holds a hash, not an index,
// so it survives that.
void FoldingSetImpl::InsertNode(Node* NewNode, InsertPos Position) {
  if (4 * ++NumNodes > 3 * Buckets.size())
    GrowHashTable();
  place({NewNode, Position.Hash});
}

void FoldingSetImpl::place(Bucket Entry) {
  const size_t Mask = Buckets.size() - 1;
  size_t Index = Entry.Hash & Mask;
  while (Buckets[Index].Member)
    Index = (Index + 1) & Mask;
  Buckets[Index] = Entry;
}

void FoldingSetImpl::GrowHashTable() {
  for (const Bucket& Entry : std::exchange(Buckets, std::vector<Bucket>(Buckets.size() * 2)))
    if (Entry.Member)
      place(Entry);
}

} // namespace vorn
