// The program's `operator new`. A run makes millions of small objects, on one thread at a time (the
// main thread waits while another does the work), and the general-purpose allocator would spend a
// fifth of the time on them, mostly in merging free blocks.
// Here they are cut from slabs one after the other, and a freed one waits for the next request of
// its size. The sanitized build leaves this file out, as it must see every allocation.

#include "vorn/Support/ErrorHandling.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace vorn {
namespace {

/// Precedes every block: its size in granules, the header included, or 0 if it came from `malloc`.
using Header = size_t;

constexpr size_t Granule = alignof(std::max_align_t);
constexpr size_t MaxGranules = 32;
constexpr size_t MaxSmallSize = MaxGranules * Granule - sizeof(Header);
constexpr size_t SlabSize = 64 << 10;

struct FreeBlock {
  FreeBlock* Next;
};

constinit FreeBlock* FreeLists[MaxGranules + 1] = {};
constinit std::byte* NextBlock = nullptr;
constinit size_t BytesLeft = 0;

Header& headerOf(void* Block) { return static_cast<Header*>(Block)[-1]; }

/// Memory from `malloc` with room for a header in front, or null.
std::byte* allocateLarge(size_t Size) {
  void* Start = Size <= SIZE_MAX - Granule ? std::malloc(Granule + Size) : nullptr;
  return Start ? static_cast<std::byte*>(Start) + Granule : nullptr;
}

std::byte* cutFromSlab(size_t Size) {
  if (BytesLeft < Size) {
    std::byte* Slab = allocateLarge(SlabSize);
    if (!Slab)
      return nullptr;
    NextBlock = Slab;
    BytesLeft = SlabSize;
  }
  BytesLeft -= Size;
  return std::exchange(NextBlock, NextBlock + Size);
}

void* allocate(size_t Size) {
  const size_t Granules =
      Size <= MaxSmallSize ? (sizeof(Header) + Size + Granule - 1) / Granule : 0;
  if (FreeBlock* Reused = FreeLists[Granules])
    return std::exchange(FreeLists[Granules], Reused->Next);
  void* Block = Granules != 0 ? cutFromSlab(Granules * Granule) : allocateLarge(Size);
  if (Block)
    headerOf(Block) = Granules;
  return Block;
}

[[noreturn]] void reportOutOfMemory() {
  // The report needs a little memory itself.
  static bool Reporting = false;
  if (std::exchange(Reporting, true))
    std::abort();
  report_fatal_error("out of memory");
}

void release(void* Block) {
  if (!Block)
    return;
  if (const size_t Granules = headerOf(Block))
    FreeLists[Granules] =
        std::construct_at(static_cast<FreeBlock*>(Block), FreeBlock{FreeLists[Granules]});
  else
    std::free(static_cast<std::byte*>(Block) - Granule);
}

} // namespace
} // namespace vorn

// The standard library's other forms call these.
void* operator new(size_t Size) {
  void* Block = vorn::allocate(Size);
  if (!Block)
    vorn::reportOutOfMemory();
  return Block;
}
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return vorn::allocate(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return vorn::allocate(Size); }
void operator delete(void* Block) noexcept { vorn::release(Block); }
void operator delete(void* Block, size_t) noexcept { vorn::release(Block); }
