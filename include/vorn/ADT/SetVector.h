// A set that remembers the order in which its elements came, and so may decide the order of output.

#pragma once

#include "vorn/ADT/DenseSet.h"
#include "vorn/ADT/SmallSet.h"
#include "vorn/ADT/SmallVector.h"

#include <cassert>
#include <cstddef>
#include <iterator>
#include <vector>

namespace vorn {

/// A vector without duplicates; it converts to an ArrayRef.
template <typename T, typename Vector = std::vector<T>, typename Set = DenseSet<T>>
class SetVector {
public:
  using value_type = T;
  using iterator = typename Vector::const_iterator;
  using const_iterator = iterator;

  SetVector() = default;
  template <std::input_iterator Iterator>
  SetVector(Iterator First, Iterator Last) {
    insert(First, Last);
  }

  size_t size() const { return Order.size(); }
  [[nodiscard]] bool empty() const { return Order.empty(); }
  const T* data() const { return Order.data(); }
  iterator begin() const { return Order.begin(); }
  iterator end() const { return Order.end(); }
  auto rbegin() const { return Order.rbegin(); }
  auto rend() const { return Order.rend(); }

  const T& operator[](size_t Index) const {
    assert(Index < size() && "SetVector access out of range!");
    return Order[Index];
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size() - 1]; }

  bool contains(const T& Value) const { return Members.contains(Value); }
  size_t count(const T& Value) const { return contains(Value); }

  /// Appends the value if it is new, and returns whether it was.
  bool insert(const T& Value) {
    Members.insert(Value);
    if (Members.size() == Order.size())
      return false;
    Order.push_back(Value);
    return true;
  }
  template <std::input_iterator Iterator>
  void insert(Iterator First, Iterator Last) {
    for (; First != Last; ++First)
      insert(*First);
  }

  void pop_back() {
    assert(!empty() && "Cannot remove an element from an empty SetVector!");
    Members.erase(Order.back());
    Order.pop_back();
  }

  void clear() {
    Members.clear();
    Order.clear();
  }

  friend bool operator==(const SetVector& Left, const SetVector& Right) {
    return Left.Order == Right.Order;
  }

private:
  Set Members;
  Vector Order;
};

/// A SetVector with room for N elements before it allocates.
template <typename T, unsigned N>
using SmallSetVector = SetVector<T, SmallVector<T, N>, SmallSet<T, N>>;

} // namespace vorn
