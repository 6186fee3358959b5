// How the bump allocator gets more memory.

#include "vorn/Support/Allocator.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr size_t FirstSlabSize = 4096;
/// Slabs double in size after this many, so that their number stays small for large inputs.
constexpr size_t SlabsPerSize = 128;
constexpr size_t MaxDoublings = 30;

} // namespace

void* BumpPtrAllocator::allocateSlow(size_t Size, size_t Alignment) {
  const size_t PaddedSize = Size + Alignment - 1;
  if (PaddedSize > FirstSlabSize) {
    CustomSizedSlabs.push_back(std::make_unique_for_overwrite<std::byte[]>(PaddedSize));
    std::byte* Start = CustomSizedSlabs.back().get();
    return Start + paddingFor(Start, Alignment);
  }

  const size_t SlabSize = FirstSlabSize << std::min(Slabs.size() / SlabsPerSize, MaxDoublings);
  Slabs.push_back(std::make_unique_for_overwrite<std::byte[]>(SlabSize));
  std::byte* Start = Slabs.back().get();
  std::byte* Block = Start + paddingFor(Start, Alignment);
  Current = Block + Size;
  End = Start + SlabSize;
  return Block;
}

} // namespace vorn
