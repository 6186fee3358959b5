// The program's `operator new`. A run makes millions of small objects, on one thread at a time (the
// main thread waits while another does the work), and the general-purpose allocator would spend a
// fifth of the time on them, mostly in merging free blocks.
// Here they are cut from slabs one after the other, and a freed one waits for the next request of
// its size. Under the address sanitizer, whatever lies in a slab outside the blocks handed out is
// marked unaddressable, headers and freed blocks included, so that an overflow or a use after free
// is reported as it would be with the sanitizer's own allocator.

#include "vorn/Support/ErrorHandling.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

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
/// The newest slab. Each keeps the one before in front of its first header, where the sanitizer's
/// leak check sees it: a slab whose blocks are all free is not lost.
constinit std::byte* LastSlab = nullptr;
constinit size_t BytesLeft = 0;

/// Makes memory unaddressable to the sanitizer, or addressable again; nothing without it.
void poison([[maybe_unused]] const void* Start, [[maybe_unused]] size_t Size) {
#ifdef __SANITIZE_ADDRESS__
  __asan_poison_memory_region(Start, Size);
#endif
}
void unpoison([[maybe_unused]] const void* Start, [[maybe_unused]] size_t Size) {
#ifdef __SANITIZE_ADDRESS__
  __asan_unpoison_memory_region(Start, Size);
#endif
}

Header* headerOf(void* Block) { return static_cast<Header*>(Block) - 1; }

Header readHeader(void* Block) {
  unpoison(headerOf(Block), sizeof(Header));
  const Header Granules = *headerOf(Block);
  poison(headerOf(Block), sizeof(Header));
  return Granules;
}

void writeHeader(void* Block, Header Granules) {
  unpoison(headerOf(Block), sizeof(Header));
  *headerOf(Block) = Granules;
  poison(headerOf(Block), sizeof(Header));
}

/// The bytes of a block of `Granules` after its header, up to the next block's header.
size_t capacity(size_t Granules) { return Granules * Granule - sizeof(Header); }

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
    static_assert(sizeof(Header) + sizeof(LastSlab) <= Granule);
    std::memcpy(Slab - Granule, &LastSlab, sizeof(LastSlab));
    LastSlab = Slab;
    // The first header lies in front of the slab, the last bytes are the header of no block.
    poison(Slab - sizeof(Header), sizeof(Header) + SlabSize);
    NextBlock = Slab;
    BytesLeft = SlabSize;
  }
  BytesLeft -= Size;
  return std::exchange(NextBlock, NextBlock + Size);
}

void* allocate(size_t Size) {
  const size_t Granules =
      Size <= MaxSmallSize ? (sizeof(Header) + Size + Granule - 1) / Granule : 0;
  if (FreeBlock* Reused = FreeLists[Granules]) {
    unpoison(Reused, sizeof(FreeBlock));
    FreeLists[Granules] = Reused->Next;
    poison(Reused, capacity(Granules));
    unpoison(Reused, Size);
    return Reused;
  }
  void* Block = Granules != 0 ? cutFromSlab(Granules * Granule) : allocateLarge(Size);
  if (!Block)
    return nullptr;
  writeHeader(Block, Granules);
  unpoison(Block, Size);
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
  if (const size_t Granules = readHeader(Block)) {
    unpoison(Block, sizeof(FreeBlock));
    FreeLists[Granules] =
        std::construct_at(static_cast<FreeBlock*>(Block), FreeBlock{FreeLists[Granules]});
    poison(Block, capacity(Granules));
  } else {
    std::free(static_cast<std::byte*>(Block) - Granule);
  }
}

void* allocateOrReport(size_t Size) {
  void* Block = allocate(Size);
  if (!Block)
    reportOutOfMemory();
  return Block;
}

} // namespace
} // namespace vorn

// Every form without an alignment of its own is defined here, so that none of them pairs a block of
// ours with the library's or the sanitizer's counterpart.
void* operator new(size_t Size) { return vorn::allocateOrReport(Size); }
void* operator new[](size_t Size) { return vorn::allocateOrReport(Size); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return vorn::allocate(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return vorn::allocate(Size); }
void operator delete(void* Block) noexcept { vorn::release(Block); }
void operator delete[](void* Block) noexcept { vorn::release(Block); }
void operator delete(void* Block, size_t) noexcept { vorn::release(Block); }
void operator delete[](void* Block, size_t) noexcept { vorn::release(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { vorn::release(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { vorn::release(Block); }
