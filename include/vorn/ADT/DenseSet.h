// A hash set that keeps its elements in one flat array.

#pragma once

#include "vorn/ADT/DenseMapBase.h"

#include <iterator>
#include <utility>

namespace vorn {

/// A set of whatever can be a key of a DenseMap. The order of iteration can depend on addresses and
/// must never reach the output; a SetVector has one that may.
template <typename T, typename KeyInfoT = DenseMapInfo<T>>
class DenseSet : public DenseMapBase<T, T, KeyInfoT> {
public:
  using iterator = typename DenseMapBase<T, T, KeyInfoT>::iterator;

  DenseSet() = default;
  template <std::input_iterator Iterator>
  DenseSet(Iterator First, Iterator Last) {
    insert(First, Last);
  }

  /// Tells whether the element was new.
  std::pair<iterator, bool> insert(const T& Element) {
    return this->emplaceIfAbsent(Element, Element);
  }
  template <std::input_iterator Iterator>
  void insert(Iterator First, Iterator Last) {
    for (; First != Last; ++First)
      insert(*First);
  }
};

} // namespace vorn
