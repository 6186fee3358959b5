// A read-only view of consecutive elements, for parameters and accessors.

#pragma once

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <vector>

namespace vorn {

template <typename T>
using PointerToArrayOf = T (*)[];

/// A pointer into an array that can be read as one of T. An array of X* qualifies for T = const X*;
/// an array of a class derived from T does not.
template <typename Pointer, typename T>
concept PointerIntoArrayOf = std::convertible_to<PointerToArrayOf<std::remove_pointer_t<Pointer>>,
                                                 PointerToArrayOf<const T>>;

/// An array, a vector or a view whose elements can be read as T.
template <typename Range, typename T>
concept ContiguousRangeOf = requires(const Range& Elements) {
  std::size(Elements);
  { std::data(Elements) } -> PointerIntoArrayOf<T>;
};

/// Elements that someone else owns; valid only as long as their storage is.
template <typename T>
class ArrayRef {
public:
  using value_type = T;
  using size_type = size_t;
  using iterator = const T*;
  using const_iterator = const T*;

  constexpr ArrayRef() = default;
  constexpr ArrayRef(const T* Data, size_t Length) : Data(Data), Length(Length) {}
  constexpr ArrayRef(const T* First, const T* Last) : Data(First), Length(Last - First) {}
  constexpr ArrayRef(const T& Only) : Data(&Only), Length(1) {}
  /// For arguments only: the list dies with the expression.
  constexpr ArrayRef(std::initializer_list<T> List) : ArrayRef(List.begin(), List.size()) {}
  template <ContiguousRangeOf<T> Range>
  constexpr ArrayRef(const Range& Elements) : ArrayRef(std::data(Elements), std::size(Elements)) {}

  constexpr const T* data() const { return Data; }
  constexpr size_t size() const { return Length; }
  constexpr bool empty() const { return Length == 0; }
  constexpr iterator begin() const { return Data; }
  constexpr iterator end() const { return Data + Length; }
  constexpr auto rbegin() const { return std::reverse_iterator(end()); }
  constexpr auto rend() const { return std::reverse_iterator(begin()); }

  constexpr const T& operator[](size_t Index) const {
    assert(Index < Length && "Invalid index!");
    return Data[Index];
  }
  constexpr const T& front() const { return (*this)[0]; }
  constexpr const T& back() const { return (*this)[Length - 1]; }

  /// All but the first N elements.
  [[nodiscard]] constexpr ArrayRef slice(size_t N) const {
    assert(N <= size() && "Invalid specifier");
    return ArrayRef(Data + N, Length - N);
  }
  /// The M elements from position N on.
  [[nodiscard]] constexpr ArrayRef slice(size_t N, size_t M) const {
    assert(N + M <= size() && "Invalid specifier");
    return ArrayRef(Data + N, M);
  }

  /// A copy of the elements.
  std::vector<T> vec() const { return std::vector<T>(begin(), end()); }

  friend constexpr bool operator==(ArrayRef Left, ArrayRef Right) {
    return std::equal(Left.begin(), Left.end(), Right.begin(), Right.end());
  }

private:
  const T* Data = nullptr;
  size_t Length = 0;
};

template <std::ranges::contiguous_range Range>
ArrayRef(const Range&) -> ArrayRef<std::ranges::range_value_t<Range>>;

} // namespace vorn

template <typename T>
inline constexpr bool std::ranges::enable_borrowed_range<vorn::ArrayRef<T>> = true;
