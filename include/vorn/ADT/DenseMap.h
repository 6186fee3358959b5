// A hash map that keeps its keys and values in one flat array.

#pragma once

#include "vorn/ADT/DenseMapBase.h"

#include <tuple>
#include <utility>

namespace vorn {

/// A map from pointers, integers, enumerations, texts or pairs of these, with the interface of
/// std::unordered_map. Inserting a new key invalidates all iterators and references. The order of
/// iteration can depend on addresses and must never reach the output.
template <typename KeyT, typename ValueT, typename KeyInfoT = DenseMapInfo<KeyT>>
class DenseMap : public DenseMapBase<KeyT, std::pair<KeyT, ValueT>, KeyInfoT> {
public:
  using mapped_type = ValueT;
  using iterator = typename DenseMapBase<KeyT, std::pair<KeyT, ValueT>, KeyInfoT>::iterator;

  /// Constructs a value from Args unless the key has one. Tells whether the key was new.
  template <typename... ArgTypes>
  std::pair<iterator, bool> try_emplace(const KeyT& Key, ArgTypes&&... Args) {
    return this->emplaceIfAbsent(Key, std::piecewise_construct, std::forward_as_tuple(Key),
                                 std::forward_as_tuple(std::forward<ArgTypes>(Args)...));
  }
  std::pair<iterator, bool> insert(std::pair<KeyT, ValueT> Entry) {
    return this->emplaceIfAbsent(Entry.first, std::move(Entry));
  }

  ValueT& operator[](const KeyT& Key) { return try_emplace(Key).first->second; }

  /// The value of a key that must be there.
  const ValueT& at(const KeyT& Key) const {
    const auto Found = this->find(Key);
    assert(Found != this->end() && "the key is not in the map");
    return Found->second;
  }
  ValueT& at(const KeyT& Key) { return const_cast<ValueT&>(std::as_const(*this).at(Key)); }

  /// A copy of the key's value, or a value-initialised one.
  ValueT lookup(const KeyT& Key) const {
    const auto Found = this->find(Key);
    return Found == this->end() ? ValueT() : Found->second;
  }
};

} // namespace vorn
