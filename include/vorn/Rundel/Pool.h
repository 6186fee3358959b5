// The storage of types, values and whatever else is needed to the end of the run.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/Support/Allocator.h"

#include <memory>
#include <new>
#include <utility>

namespace vorn {

/// Makes objects that live until the process ends. They are never destroyed: nothing could be
/// gained by walking millions of them on the way out. They stay reachable, so a leak checker has no
/// complaint about them or about what they own.
class Pool {
public:
  template <typename T, typename... ArgTypes>
  static T* create(ArgTypes&&... Args) {
    return new (getAllocator().Allocate<T>()) T(std::forward<ArgTypes>(Args)...);
  }

  template <typename T>
  static ArrayRef<T> copy(ArrayRef<T> Elements) {
    if (Elements.empty())
      return {};
    T* Copy = getAllocator().Allocate<T>(Elements.size());
    std::uninitialized_copy(Elements.begin(), Elements.end(), Copy);
    return ArrayRef<T>(Copy, Elements.size());
  }

private:
  static BumpPtrAllocator& getAllocator() {
    static BumpPtrAllocator& Allocator = *new BumpPtrAllocator;
    return Allocator;
  }
};

} // namespace vorn
