// A set that allocates nothing while it holds only a few elements.

#pragma once

#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/ADT/SmallVector.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>

namespace vorn {

/// An unsorted vector of up to N elements, and an ordered set from then on. It cannot be iterated.
template <typename T, unsigned N, typename Compare = std::less<T>>
class SmallSet {
public:
  size_t size() const { return Few.size() + Many.size(); }
  [[nodiscard]] bool empty() const { return size() == 0; }

  bool contains(const T& Value) const {
    return Many.empty() ? std::find(Few.begin(), Few.end(), Value) != Few.end()
                        : Many.contains(Value);
  }
  size_t count(const T& Value) const { return contains(Value); }

  /// Returns whether the value was new.
  bool insert(const T& Value) {
    if (!Many.empty())
      return Many.insert(Value).second;
    if (contains(Value))
      return false;
    if (Few.size() < N) {
      Few.push_back(Value);
      return true;
    }
    Many.insert(Value);
    while (!Few.empty())
      Many.insert(Few.pop_back_val());
    return true;
  }

  /// Returns whether the value was there.
  bool erase(const T& Value) {
    const auto Found = std::find(Few.begin(), Few.end(), Value);
    if (Found == Few.end())
      return Many.erase(Value) != 0;
    Few.erase(Found);
    return true;
  }

  void clear() {
    Few.clear();
    Many.clear();
  }

private:
  // At most one of the two has elements.
  SmallVector<T, N> Few;
  std::set<T, Compare> Many;
};

/// Pointers hash better than they sort.
template <typename T, unsigned N>
class SmallSet<T*, N> : public SmallPtrSet<T*, N> {
public:
  bool insert(T* Pointer) { return SmallPtrSet<T*, N>::insert(Pointer).second; }
};

} // namespace vorn
