// The part that the iterators of all containers have in common.

#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace vorn {

/// Makes a forward iterator of a Derived that has `*`, `==` and prefix `++`. Reference is the
/// result of `*`; it may be a plain value.
template <typename Derived, typename Reference>
struct ForwardIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::remove_cvref_t<Reference>;
  using difference_type = ptrdiff_t;
  using pointer = std::add_pointer_t<Reference>;
  using reference = Reference;

  pointer operator->() const requires std::is_reference_v<Reference> {
    return &*static_cast<const Derived&>(*this);
  }

  friend Derived operator++(Derived& Iterator, int) {
    const Derived Before = Iterator;
    ++Iterator;
    return Before;
  }
};

} // namespace vorn
