// What all generated text takes for granted: views of text and arrays, and a few markers.

#pragma once

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#define VORN_READONLY

/// Throws, so that a test can tell that generated code gave up.
#define vorn_unreachable(Message) throw std::logic_error(Message)

namespace vorn {

using MCPhysReg = uint16_t;

[[noreturn]] inline void report_fatal_error(const std::string& Message) {
  throw std::runtime_error(Message);
}

struct StringRef : std::string_view {
  using std::string_view::string_view;
  constexpr StringRef(std::string_view Text) : std::string_view(Text) {}
  StringRef(const std::string& Text) : std::string_view(Text) {}

  bool equals(std::string_view Other) const { return *this == Other; }
  std::string lower() const {
    std::string Lower(*this);
    std::ranges::transform(Lower, Lower.begin(), [](char C) { return std::tolower(C); });
    return Lower;
  }
};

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
