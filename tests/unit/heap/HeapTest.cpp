// The program's own allocator, which this test links in place of the library's: blocks are aligned
// and apart, a freed one serves the next request of its size, and under the address sanitizer
// the bytes around a block, and a freed block, are unaddressable.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

bool isAligned(const void* Block) {
  return reinterpret_cast<uintptr_t>(Block) % alignof(std::max_align_t) == 0;
}

TEST(Heap, BlocksAreAlignedAndApart) {
  for (const size_t Size : {1, 8, 24, 500, 100000}) {
    auto* First = static_cast<char*>(::operator new(Size));
    auto* Second = static_cast<char*>(::operator new(Size));
    EXPECT_TRUE(isAligned(First) && isAligned(Second)) << Size;
    std::memset(First, 1, Size);
    std::memset(Second, 2, Size);
    EXPECT_TRUE(First + Size <= Second || Second + Size <= First) << Size;
    EXPECT_EQ(First[Size - 1], 1) << Size;
    ::operator delete(Second);
    ::operator delete(First);
  }
}

TEST(Heap, AFreedBlockServesTheNextRequestOfItsSize) {
  void* Block = ::operator new(40);
  ::operator delete(Block);
  void* Again = ::operator new[](36);
  EXPECT_EQ(Again, Block);
  ::operator delete[](Again);
}

#ifdef __SANITIZE_ADDRESS__
/// Writes the byte at `Offset` from a block of 20 bytes, after freeing the block if `Free` says so.
void misuse(ptrdiff_t Offset, bool Free) {
  auto* Block = static_cast<volatile char*>(::operator new(20));
  if (Free)
    ::operator delete(const_cast<char*>(Block));
  Block[Offset] = 1;
}

TEST(HeapDeathTest, BytesOutsideTheBlocksHandedOutAreUnaddressable) {
  const struct {
    ptrdiff_t Offset;
    bool Free;
  } Cases[] = {
      {20, false}, // one past the end
      {-1, false}, // the header
      {0, true},   // a freed block
  };
  for (const auto& [Offset, Free] : Cases)
    EXPECT_DEATH(misuse(Offset, Free), "AddressSanitizer: use-after-poison") << Offset;
}
#endif

} // namespace
