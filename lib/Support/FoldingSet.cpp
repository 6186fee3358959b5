// Profiles, and the chained table that finds nodes by them.

#include "vorn/ADT/FoldingSet.h"

#include "vorn/ADT/Hashing.h"

#include <cassert>
#include <utility>

namespace vorn {

void FoldingSetNodeID::AddString(StringRef Text) {
  Words.push_back(static_cast<uint32_t>(Text.size()));
  for (; Text.size() >= 4; Text = Text.drop_front(4)) {
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Text.data());
    Words.push_back(Bytes[0] | Bytes[1] << 8 | Bytes[2] << 16 | uint32_t(Bytes[3]) << 24);
  }
  if (Text.empty())
    return;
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
  const uint32_t Hash = Position.Hash = ID.ComputeHash();
  Node* Member = Buckets[Hash & (Buckets.size() - 1)];
  while (Member && !(Member->Hash == Hash && NodeEquals(*Member, ID)))
    Member = Member->NextInBucket;
  return Member;
}

bool FoldingSetImpl::NodeEquals(const Node& Member, const FoldingSetNodeID& ID) const {
  FoldingSetNodeID Profile;
  GetNodeProfile(Member, Profile);
  return Profile == ID;
}

void FoldingSetImpl::InsertNode(Node* NewNode, InsertPos Position) {
  assert(!NewNode->NextInBucket && "the node is in a set already");
  if (++NumNodes > 2 * Buckets.size())
    GrowHashTable();
  NewNode->Hash = Position.Hash;
  linkIntoBucket(NewNode);
}

void FoldingSetImpl::linkIntoBucket(Node* Member) {
  Member->NextInBucket = std::exchange(Buckets[Member->Hash & (Buckets.size() - 1)], Member);
}

void FoldingSetImpl::GrowHashTable() {
  const std::vector<Node*> Old = std::exchange(Buckets, std::vector<Node*>(Buckets.size() * 2));
  for (Node* Member : Old) {
    while (Member)
      linkIntoBucket(std::exchange(Member, Member->NextInBucket));
  }
}

} // namespace vorn
