// Memory for many small objects that all die together.

#pragma once

#include "vorn/ADT/SmallVector.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn {

/// Hands out consecutive pieces of large slabs and frees them all when it is destroyed. It runs no
/// destructors.
class BumpPtrAllocator {
public:
  BumpPtrAllocator() = default;
  BumpPtrAllocator(const BumpPtrAllocator&) = delete;
  BumpPtrAllocator& operator=(const BumpPtrAllocator&) = delete;

  void* Allocate(size_t Size, size_t Alignment) {
    assert(std::has_single_bit(Alignment) && "Alignment is not a power of two!");
    BytesAllocated += Size;
    const size_t Padding = paddingFor(Current, Alignment);
    assert(Padding + Size >= Size && "Adjustment + Size must not overflow");
    if (Padding + Size > static_cast<size_t>(End - Current))
      return allocateSlow(Size, Alignment);
    std::byte* Block = Current + Padding;
    Current = Block + Size;
    return Block;
  }

  /// Room for Count objects of type T, not yet constructed.
  template <typename T>
  T* Allocate(size_t Count = 1) {
    return static_cast<T*>(Allocate(Count * sizeof(T), alignof(T)));
  }

  /// The sum of the sizes asked for.
  size_t getBytesAllocated() const { return BytesAllocated; }

private:
  using Slab = std::unique_ptr<std::byte[]>;

  static size_t paddingFor(const std::byte* Address, size_t Alignment) {
    return -reinterpret_cast<uintptr_t>(Address) & (Alignment - 1);
  }
  void* allocateSlow(size_t Size, size_t Alignment);

  std::byte* Current = nullptr;
  std::byte* End = nullptr;
  SmallVector<Slab, 4> Slabs;
  /// Requests too large to share a slab.
  SmallVector<Slab, 0> CustomSizedSlabs;
  size_t BytesAllocated = 0;
};

} // namespace vorn
