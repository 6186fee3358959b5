// The memory management that all SmallVectors share.

#include "vorn/ADT/SmallVector.h"

#include "vorn/Support/ErrorHandling.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorn {
namespace {

constexpr size_t MaxCapacity = std::numeric_limits<uint32_t>::max();

/// Resizes a heap block, or allocates one if Block is null.
void* resizeBlock(void* Block, size_t Count, size_t ElementSize) {
  void* Result = Count <= MaxCapacity ? std::realloc(Block, Count * ElementSize) : nullptr;
  if (!Result)
    report_fatal_error("Out of memory");
  return Result;
}

} // namespace

void SmallVectorBase::grow_pod(size_t MinCapacity, size_t ElementSize) {
  const size_t NewCapacity = std::max(std::min(2 * capacity() + 1, MaxCapacity), MinCapacity);
  if (isSmall())
    Data = std::memcpy(allocateBlock(NewCapacity, ElementSize), Data, size() * ElementSize);
  else
    Data = resizeBlock(Data, NewCapacity, ElementSize);
  Capacity = static_cast<uint32_t>(NewCapacity);
}

void* SmallVectorBase::allocateBlock(size_t Count, size_t ElementSize) {
  return resizeBlock(nullptr, Count, ElementSize);
}

void SmallVectorBase::adoptBlock(void* Block, size_t Count) {
  if (!isSmall())
    releaseBlock();
  Data = Block;
  Capacity = static_cast<uint32_t>(Count);
}

void SmallVectorBase::releaseBlock() { std::free(Data); }

} // namespace vorn
