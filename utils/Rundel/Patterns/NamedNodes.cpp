// Grouping the named nodes of a pattern in the order of a string map.

#include "Patterns/NamedNodes.h"

namespace vorn {

uint32_t NamedNodes::hash(StringRef Name) {
  uint32_t Hash = 0;
  for (const unsigned char Byte : Name)
    Hash = Hash * 33 + Byte;
  return Hash;
}

size_t NamedNodes::probe(StringRef Name, uint32_t Hash) const {
  const size_t Mask = Buckets.size() - 1;
  for (size_t Index = Hash & Mask, Step = 1;; Index = (Index + Step++) & Mask) {
    const unsigned Slot = Buckets[Index];
    if (!Slot)
      return Index;
    const Group& Candidate = Groups[Slot - 1];
    if (Candidate.Hash == Hash && Candidate.Name == Name)
      return Index;
  }
}

void NamedNodes::add(StringRef Name, TreePatternNode* N) {
  if (Buckets.empty()) {
    Buckets.assign(16, 0);
    // Most patterns have a few names; growing one by one would copy the groups each time.
    Groups.reserve(4);
  }
  const uint32_t Hash = hash(Name);
  unsigned& Slot = Buckets[probe(Name, Hash)];
  if (Slot) {
    Groups[Slot - 1].Nodes.push_back(N);
    return;
  }
  Groups.push_back({Name, Hash, {N}});
  Slot = Groups.size();
  // The map doubles once it is more than three quarters full.
  if (Groups.size() * 4 > Buckets.size() * 3)
    grow();
}

const NamedNodes::Group* NamedNodes::find(StringRef Name) const {
  if (Buckets.empty())
    return nullptr;
  const unsigned Slot = Buckets[probe(Name, hash(Name))];
  return Slot ? &Groups[Slot - 1] : nullptr;
}

/// Moves the groups to twice as many buckets, in the order of the old ones.
void NamedNodes::grow() {
  SmallVector<unsigned, 16> Old;
  Old.swap(Buckets);
  Buckets.assign(Old.size() * 2, 0);
  const size_t Mask = Buckets.size() - 1;
  for (const unsigned Slot : Old) {
    if (!Slot)
      continue;
    size_t Index = Groups[Slot - 1].Hash & Mask;
    for (size_t Step = 1; Buckets[Index]; ++Step)
      Index = (Index + Step) & Mask;
    Buckets[Index] = Slot;
  }
}

} // namespace vorn
