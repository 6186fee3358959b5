// A lasting home for texts that are put together on the way.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Support/Allocator.h"

namespace vorn {

/// Copies texts into an allocator; they live as long as it does.
class StringSaver {
public:
  explicit StringSaver(BumpPtrAllocator& Allocator) : Allocator(Allocator) {}

  /// The copy, with a NUL after it.
  const char* save(StringRef Text) {
    char* Copy = Allocator.Allocate<char>(Text.size() + 1);
    Copy[Text.copy(Copy, Text.size())] = '\0';
    return Copy;
  }

private:
  BumpPtrAllocator& Allocator;
};

} // namespace vorn
