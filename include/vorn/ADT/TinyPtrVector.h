// A list of pointers for places where there are many lists and most have at most one element.

#pragma once

#include "vorn/ADT/SmallVector.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vorn {

/// One word: null, the only element, or the tagged address of a vector on the heap. The elements
/// must be non-null and aligned to 8 bytes.
template <typename PtrT>
class TinyPtrVector {
public:
  using value_type = PtrT;
  using iterator = const PtrT*;
  using const_iterator = iterator;

  TinyPtrVector() = default;
  TinyPtrVector(const TinyPtrVector& Other) {
    for (PtrT Element : Other)
      push_back(Element);
  }
  TinyPtrVector(TinyPtrVector&& Other) noexcept : Word(std::exchange(Other.Word, nullptr)) {}
  TinyPtrVector& operator=(TinyPtrVector Other) noexcept {
    std::swap(Word, Other.Word);
    return *this;
  }
  ~TinyPtrVector() { const std::unique_ptr<Vector> Owned(spilled()); }

  size_t size() const { return spilled() ? spilled()->size() : Word != nullptr; }
  [[nodiscard]] bool empty() const { return Word == nullptr; }
  const PtrT* data() const { return spilled() ? spilled()->data() : &Word; }
  iterator begin() const { return data(); }
  iterator end() const { return data() + size(); }

  PtrT operator[](size_t Index) const {
    assert(Index < size());
    return data()[Index];
  }
  PtrT front() const { return (*this)[0]; }
  PtrT back() const { return (*this)[size() - 1]; }

  void push_back(PtrT NewVal) {
    assert(NewVal && "Can't add a null value");
    assert(!(reinterpret_cast<uintptr_t>(NewVal) & VectorTag) && "the element is not aligned");
    if (empty()) {
      Word = NewVal;
      return;
    }
    if (!spilled()) {
      Vector* Elements = std::make_unique<Vector>(1, Word).release();
      Word = reinterpret_cast<PtrT>(reinterpret_cast<uintptr_t>(Elements) | VectorTag);
    }
    spilled()->push_back(NewVal);
  }

private:
  using Vector = SmallVector<PtrT, 4>;
  static constexpr uintptr_t VectorTag = 4;

  /// The vector on the heap, or null.
  Vector* spilled() const {
    const auto Bits = reinterpret_cast<uintptr_t>(Word);
    return Bits & VectorTag ? reinterpret_cast<Vector*>(Bits & ~VectorTag) : nullptr;
  }

  PtrT Word = nullptr;
};

} // namespace vorn
