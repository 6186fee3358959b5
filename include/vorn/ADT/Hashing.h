// A 64-bit hash of byte sequences, the same in every run.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace vorn {

using hash_code = uint64_t;

/// A type whose equal values have equal bytes.
template <typename T>
concept HashableAsBytes = std::has_unique_object_representations_v<T>;

hash_code hashBytes(const void* Data, size_t Size);

/// The hash of the bytes of the elements.
template <std::contiguous_iterator Iterator>
hash_code hash_combine_range(Iterator First, Iterator Last) {
  static_assert(HashableAsBytes<std::iter_value_t<Iterator>>);
  return hashBytes(std::to_address(First), (Last - First) * sizeof(*First));
}

/// Lets a vector be the key of a standard container.
struct RangeHash {
  size_t operator()(const auto& Range) const {
    return hash_combine_range(std::begin(Range), std::end(Range));
  }
};

/// The hash of the bytes of the values, laid end to end.
template <HashableAsBytes... Types>
hash_code hash_combine(const Types&... Values) {
  char Bytes[(sizeof(Types) + ...)];
  char* Next = Bytes;
  ((std::memcpy(Next, &Values, sizeof(Values)), Next += sizeof(Values)), ...);
  return hashBytes(Bytes, sizeof(Bytes));
}

/// Makes every bit of the result depend on every bit of Value, so that a table may use any of them.
constexpr uint64_t scrambleBits(uint64_t Value) {
  constexpr uint64_t GoldenRatio = 0x9e3779b97f4a7c15;
  Value = (Value ^ Value >> 32) * GoldenRatio;
  Value = (Value ^ Value >> 29) * GoldenRatio;
  return Value ^ Value >> 32;
}

} // namespace vorn
