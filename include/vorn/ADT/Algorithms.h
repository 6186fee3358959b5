// What the program needs beside <algorithm>.

#pragma once

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace vorn {

/// Sorts plain values in ascending order. Equal ones cannot be told apart, so unlike a sort of
/// records this one need not be stable.
template <std::contiguous_iterator Iterator>
void array_pod_sort(Iterator First, Iterator Last) {
  static_assert(std::is_trivially_copy_constructible_v<std::iter_value_t<Iterator>>);
  std::sort(First, Last);
}

} // namespace vorn
