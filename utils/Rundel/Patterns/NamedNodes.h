// The named nodes of one pattern, grouped by name.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <cstdint>
#include <vector>

namespace vorn {

class TreePatternNode;

/// For each name the nodes that bear it, in the order in which they were added.
///
/// The names are visited in the order of a `StringMap` filled in the same order: which name is
/// visited first decides the error that a pattern reports, and that order has always been the
/// map's. A pattern has few names, so the groups lie in one list and the buckets hold their
/// positions; nothing is allocated for each name. The names are those of the nodes, which live as
/// long as the database and keep their names once grouped.
class NamedNodes {
public:
  struct Group {
    StringRef Name;
    uint32_t Hash;
    SmallVector<TreePatternNode*, 1> Nodes;
  };

  bool empty() const { return Groups.empty(); }

  /// Adds the node to the group of its name.
  void add(StringRef Name, TreePatternNode* N);

  /// Null if no node has this name.
  const Group* find(StringRef Name) const;

  /// Calls `Visit` on each group in the order of the buckets; stops when it returns false.
  template <typename Visitor>
  void forEach(Visitor Visit) const {
    for (const unsigned Slot : Buckets)
      if (Slot && !Visit(Groups[Slot - 1]))
        return;
  }

private:
  /// The hash function and the probe sequence are those of `StringMap`.
  static uint32_t hash(StringRef Name);
  /// The bucket that holds `Name`, or the empty one where it belongs.
  size_t probe(StringRef Name, uint32_t Hash) const;
  void grow();

  std::vector<Group> Groups;
  /// Each holds the position of a group plus one, or 0 if it is empty; a power of two of them,
  /// at least 16 once a name is added.
  SmallVector<unsigned, 16> Buckets;
};

} // namespace vorn
