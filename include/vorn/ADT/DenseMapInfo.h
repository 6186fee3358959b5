// How DenseMap and DenseSet hash and compare their keys.

#pragma once

#include "vorn/ADT/Hashing.h"

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorn {

/// Specialise this for further key types. The table scrambles the hash, so it only has to tell keys
/// apart, and no key value is reserved.
template <typename T>
struct DenseMapInfo;

template <typename T>
struct DenseMapInfo<T*> {
  static uint64_t getHashValue(const T* Key) { return reinterpret_cast<uintptr_t>(Key); }
  static bool isEqual(const T* Left, const T* Right) { return Left == Right; }
};

template <typename T>
requires std::integral<T> || std::is_enum_v<T>
struct DenseMapInfo<T> {
  static uint64_t getHashValue(T Key) { return static_cast<uint64_t>(Key); }
  static bool isEqual(T Left, T Right) { return Left == Right; }
};

/// For std::string and for views, whose characters must outlive the table.
template <typename T>
requires std::is_class_v<T> && std::convertible_to<const T&, std::string_view>
struct DenseMapInfo<T> {
  static uint64_t getHashValue(std::string_view Key) { return hashBytes(Key.data(), Key.size()); }
  static bool isEqual(std::string_view Left, std::string_view Right) { return Left == Right; }
};

template <typename A, typename B>
struct DenseMapInfo<std::pair<A, B>> {
  static uint64_t getHashValue(const std::pair<A, B>& Key) {
    return scrambleBits(DenseMapInfo<A>::getHashValue(Key.first)) +
           DenseMapInfo<B>::getHashValue(Key.second);
  }
  static bool isEqual(const std::pair<A, B>& Left, const std::pair<A, B>& Right) {
    return DenseMapInfo<A>::isEqual(Left.first, Right.first) &&
           DenseMapInfo<B>::isEqual(Left.second, Right.second);
  }
};

} // namespace vorn
