// A map whose keys translate to small, dense indices.

#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vorn {

/// A vector that is indexed through ToIndexT. A key can be used once grow has been told of it, or
/// of one with a greater index.
template <typename T, typename ToIndexT = std::identity>
class IndexedMap {
public:
  IndexedMap() = default;
  /// New slots will be copies of Filler.
  explicit IndexedMap(T Filler) : Filler(std::move(Filler)) {}

  size_t size() const { return Storage.size(); }

  void grow(const auto& Key) {
    const size_t Index = ToIndex(Key);
    if (Index >= size())
      Storage.resize(Index + 1, Filler);
  }

  T& operator[](const auto& Key) { return Storage[checkedIndex(Key)]; }
  const T& operator[](const auto& Key) const { return Storage[checkedIndex(Key)]; }

private:
  size_t checkedIndex(const auto& Key) const {
    const size_t Index = ToIndex(Key);
    assert(Index < size() && "index out of bounds!");
    return Index;
  }

  std::vector<T> Storage;
  T Filler{};
  [[no_unique_address]] ToIndexT ToIndex;
};

} // namespace vorn
