// The storage of types and values.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/Support/Allocator.h"

#include <memory>
#include <new>
#include <utility>

namespace vorn {

/// Makes objects that live until the process ends. They are never destroyed: nothing could be
/// gained by walking millions of them on the way out.
class Pool {
public:
  template <typename T, typename... ArgTypes>
  static T* create(ArgTypes&&... Args) {
    return new (allocate<T>(1)) T(std::forward<ArgTypes>(Args)...);
  }

  template <typename T>
  static ArrayRef<T> copy(ArrayRef<T> Elements) {
    if (Elements.empty())
      return {};
    T* Copy = allocate<T>(Elements.size());
    std::uninitialized_copy(Elements.begin(), Elements.end(), Copy);
    return ArrayRef<T>(Copy, Elements.size());
  }

private:
  static BumpPtrAllocator& getAllocator() {
    static BumpPtrAllocator& Allocator = *new BumpPtrAllocator;
    return Allocator;
  }

  template <typename T>
  static T* allocate(size_t Count) {
    return static_cast<T*>(getAllocator().Allocate(Count * sizeof(T), alignof(T)));
  }
};

} // namespace vorn
