// What all generated text takes for granted: views of text and arrays, and a few markers.

#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#define VORN_READONLY

/// Throws, so that a test can tell that generated code gave up.
#define vorn_unreachable(Message) throw std::logic_error(Message)

namespace vorn {

using StringRef = std::string_view;

template <typename T>
using ArrayRef = std::span<const T>;

template <typename T>
using SmallVectorImpl = std::vector<T>;

template <typename T>
ArrayRef<T> makeArrayRef(const T* Data, size_t Size) {
  return {Data, Size};
}

template <typename T, size_t Size>
ArrayRef<T> makeArrayRef(const T (&Array)[Size]) {
  return Array;
}

template <typename T, size_t Size>
constexpr size_t array_lengthof(const T (&)[Size]) {
  return Size;
}

/// The empty array, of any element type.
inline constexpr struct {
  template <typename T>
  operator ArrayRef<T>() const {
    return {};
  }
} None;

} // namespace vorn
