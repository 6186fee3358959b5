// The table that makes equal values one object: a value is looked up by a profile of its contents
// before it is created.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vorn {

/// The contents of a value, flattened into words.
class FoldingSetNodeID {
public:
  void AddPointer(const void* Pointer) {
    const uint64_t Address = reinterpret_cast<uintptr_t>(Pointer);
    Words.push_back(static_cast<uint32_t>(Address));
    Words.push_back(static_cast<uint32_t>(Address >> 32));
  }

  /// Adds all pointers in one go, but not their number: with two lists in one profile, something
  /// else must settle where the first ends.
  template <typename T>
  void AddPointers(ArrayRef<T*> Pointers) {
    const size_t Start = Words.size();
    const size_t NumBytes = Pointers.size() * sizeof(T*);
    // The words are written over at once, so they need no zeros first.
    Words.reserve(Start + NumBytes / sizeof(uint32_t));
    if (NumBytes != 0)
      std::memcpy(Words.data() + Start, Pointers.begin(), NumBytes);
    Words.set_size(Start + NumBytes / sizeof(uint32_t));
  }

  /// Adds one word, and a second for a 64-bit value whose high half is not zero.
  template <typename T>
  requires std::integral<T> || std::is_enum_v<T>
  void AddInteger(T Value) {
    Words.push_back(static_cast<uint32_t>(Value));
    if constexpr (sizeof(T) > sizeof(uint32_t)) {
      if (const auto High = static_cast<uint32_t>(static_cast<uint64_t>(Value) >> 32))
        Words.push_back(High);
    }
  }

  void AddString(StringRef Text);
  void clear() { Words.clear(); }

  uint32_t ComputeHash() const;
  bool operator==(const FoldingSetNodeID&) const = default;

private:
  SmallVector<uint32_t, 128> Words; ///< Room for 64 pointers: the bits of an instruction word.
};

/// The table of a FoldingSet, apart from the type of its nodes. It keeps each node's hash beside
/// the pointer, so that neither searching nor growing has to visit nodes, which lie all over
/// memory.
class FoldingSetImpl {
public:
  /// The base class of everything that can be in a set.
  class Node {};

  /// Where a node that was not found belongs. It stays valid while other nodes are inserted.
  struct InsertPos {
    uint32_t Hash = 0;
  };

  explicit FoldingSetImpl(unsigned Log2InitSize = 6);
  FoldingSetImpl(const FoldingSetImpl&) = delete;
  FoldingSetImpl& operator=(const FoldingSetImpl&) = delete;

  size_t size() const { return NumNodes; }
  size_t getNumBuckets() const { return Buckets.size(); }

protected:
  ~FoldingSetImpl() = default;

  Node* FindNodeOrInsertPos(const FoldingSetNodeID& ID, InsertPos& Position) const;
  void InsertNode(Node* NewNode, InsertPos Position);

private:
  struct Bucket {
    Node* Member = nullptr;
    uint32_t Hash = 0;
  };

  virtual void GetNodeProfile(const Node& Member, FoldingSetNodeID& ID) const = 0;

  bool NodeEquals(const Node& Member, const FoldingSetNodeID& ID) const;
  void place(Bucket Entry);
  void GrowHashTable();

  std::vector<Bucket> Buckets; ///< Open addressing, at most three quarters full.
  size_t NumNodes = 0;
};

using FoldingSetNode = FoldingSetImpl::Node;

/// A set of nodes that others own. T derives from FoldingSetNode and has a member
/// `void Profile(FoldingSetNodeID&) const`.
template <typename T>
class FoldingSet final : public FoldingSetImpl {
public:
  using FoldingSetImpl::FoldingSetImpl;

  /// The node with this profile; or null, and Position is what InsertNode needs for such a node.
  T* FindNodeOrInsertPos(const FoldingSetNodeID& ID, InsertPos& Position) const {
    return static_cast<T*>(FoldingSetImpl::FindNodeOrInsertPos(ID, Position));
  }
  void InsertNode(T* NewNode, InsertPos Position) { FoldingSetImpl::InsertNode(NewNode, Position); }

private:
  void GetNodeProfile(const Node& Member, FoldingSetNodeID& ID) const override {
    static_cast<const T&>(Member).Profile(ID);
  }
};

} // namespace vorn
