// A vector that keeps its first few elements inside the object and allocates only beyond them.

#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace vorn {

/// The bookkeeping and the memory of a SmallVector, apart from its element type.
class SmallVectorBase {
public:
  SmallVectorBase(const SmallVectorBase&) = delete;
  SmallVectorBase& operator=(const SmallVectorBase&) = delete;

  size_t size() const { return Size; }
  size_t capacity() const { return Capacity; }
  [[nodiscard]] bool empty() const { return Size == 0; }

  /// Sets the size without constructing or destroying anything.
  void set_size(size_t N) {
    assert(N <= this->capacity());
    Size = static_cast<uint32_t>(N);
  }

protected:
  SmallVectorBase() = default;
  ~SmallVectorBase() {
    if (!isSmall())
      releaseBlock();
  }

  /// Starts out with room for Count elements at Storage, which lies within the same object.
  void useInlineStorage(void* Storage, uint32_t Count) {
    InlineOffset = static_cast<uint32_t>(static_cast<char*>(Storage) - self());
    InlineCapacity = Capacity = Count;
    Data = Storage;
  }

  bool isSmall() const { return Data == reinterpret_cast<const char*>(this) + InlineOffset; }

  /// Grows a vector whose elements may be moved as bytes, in place if the heap allows.
  void grow_pod(size_t MinCapacity, size_t ElementSize);

  static void* allocateBlock(size_t Count, size_t ElementSize);
  /// Exchanges the storage, whose elements are gone, for a block from allocateBlock.
  void adoptBlock(void* Block, size_t Count);
  /// Takes over the heap block of Other, with its elements, and leaves Other as it was constructed.
  void stealBlock(SmallVectorBase& Other) {
    if (!isSmall())
      releaseBlock();
    Data = std::exchange(Other.Data, Other.self() + Other.InlineOffset);
    Size = std::exchange(Other.Size, 0);
    Capacity = std::exchange(Other.Capacity, Other.InlineCapacity);
  }

  void* Data = this;
  uint32_t Size = 0;
  uint32_t Capacity = 0;

private:
  char* self() { return reinterpret_cast<char*>(this); }
  void releaseBlock();

  uint32_t InlineOffset = 0;
  uint32_t InlineCapacity = 0;
};

template <typename T, unsigned N>
class SmallVector;

/// Everything a SmallVector can do; functions take this to accept any inline size. The operations
/// are those of std::vector, but a range given to one of them may lie in the vector itself.
template <typename T>
class SmallVectorImpl : public SmallVectorBase {
public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  T* data() { return static_cast<T*>(Data); }
  const T* data() const { return static_cast<const T*>(Data); }
  iterator begin() { return data(); }
  const_iterator begin() const { return data(); }
  iterator end() { return data() + Size; }
  const_iterator end() const { return data() + Size; }
  auto rbegin() { return std::reverse_iterator(end()); }
  auto rbegin() const { return std::reverse_iterator(end()); }
  auto rend() { return std::reverse_iterator(begin()); }
  auto rend() const { return std::reverse_iterator(begin()); }

  T& operator[](size_t Index) {
    assert(Index < size());
    return data()[Index];
  }
  const T& operator[](size_t Index) const {
    assert(Index < size());
    return data()[Index];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size() - 1]; }
  const T& back() const { return (*this)[size() - 1]; }

  void push_back(const T& Value) { emplace_back(Value); }
  void push_back(T&& Value) { emplace_back(std::move(Value)); }

  template <typename... ArgTypes>
  T& emplace_back(ArgTypes&&... Args) {
    if (Size == Capacity) [[unlikely]]
      return growAndPush(T(std::forward<ArgTypes>(Args)...));
    T* Element = std::construct_at(end(), std::forward<ArgTypes>(Args)...);
    ++Size;
    return *Element;
  }

  void pop_back() {
    assert(!empty());
    --Size;
    std::destroy_at(end());
  }
  /// Removes the last element and returns it.
  [[nodiscard]] T pop_back_val() {
    T Last = std::move(back());
    pop_back();
    return Last;
  }

  template <std::input_iterator Iterator>
  void append(Iterator First, Iterator Last) {
    if constexpr (std::forward_iterator<Iterator>) {
      const size_t NewSize = size() + std::ranges::distance(First, Last);
      if (NewSize > Capacity) {
        if (isOwnRange(First, Last))
          return appendCopy(SmallVector<T, 0>(First, Last));
        grow(NewSize);
      }
      std::uninitialized_copy(First, Last, end());
      set_size(NewSize);
    } else {
      for (; First != Last; ++First)
        emplace_back(*First);
    }
  }
  void append(size_t Count, T Value) {
    reserve(size() + Count);
    std::uninitialized_fill_n(end(), Count, Value);
    set_size(size() + Count);
  }

  iterator insert(const_iterator Position, T Value) {
    const size_t Index = indexOf(Position);
    push_back(std::move(Value));
    return rotateTailTo(Index, size() - 1);
  }
  template <std::input_iterator Iterator>
  iterator insert(const_iterator Position, Iterator First, Iterator Last) {
    const size_t Index = indexOf(Position);
    const size_t OldSize = size();
    append(First, Last);
    return rotateTailTo(Index, OldSize);
  }

  iterator erase(const_iterator Position) {
    assert(Position < end() && "Erasing at past-the-end iterator.");
    return erase(Position, Position + 1);
  }
  iterator erase(const_iterator First, const_iterator Last) {
    assert(First <= Last && "Trying to erase invalid range.");
    const iterator Gap = begin() + indexOf(First);
    if (First != Last)
      truncate(std::move(begin() + indexOf(Last), end(), Gap) - begin());
    return Gap;
  }

  void clear() { truncate(0); }

  void reserve(size_t Count) {
    if (Count > Capacity)
      grow(Count);
  }

  void resize(size_t Count) {
    if (Count <= size())
      return truncate(Count);
    reserve(Count);
    std::uninitialized_value_construct(end(), begin() + Count);
    set_size(Count);
  }
  void resize(size_t Count, T Value) {
    if (Count <= size())
      return truncate(Count);
    append(Count - size(), std::move(Value));
  }

  void assign(size_t Count, T Value) {
    clear();
    append(Count, std::move(Value));
  }
  template <std::input_iterator Iterator>
  void assign(Iterator First, Iterator Last) {
    if (isOwnRange(First, Last)) {
      *this = SmallVector<T, 0>(First, Last);
      return;
    }
    clear();
    append(First, Last);
  }

  void swap(SmallVectorImpl& Other) {
    SmallVectorImpl Held;
    Held = std::move(Other);
    Other = std::move(*this);
    *this = std::move(Held);
  }

  SmallVectorImpl& operator=(const SmallVectorImpl& Other) {
    if (this != &Other)
      assign(Other.begin(), Other.end());
    return *this;
  }

  /// Takes over a heap block, or moves inline elements one by one. Other is empty afterwards.
  SmallVectorImpl& operator=(SmallVectorImpl&& Other) noexcept {
    if (this == &Other)
      return *this;
    clear();
    if (!Other.isSmall()) {
      stealBlock(Other);
      return *this;
    }
    reserve(Other.size());
    std::uninitialized_move(Other.begin(), Other.end(), begin());
    Size = Other.Size;
    Other.clear();
    return *this;
  }

  friend bool operator==(const SmallVectorImpl& Left, const SmallVectorImpl& Right) {
    return std::equal(Left.begin(), Left.end(), Right.begin(), Right.end());
  }
  /// Lexicographic; the elements need only have operator<.
  friend std::weak_ordering operator<=>(const SmallVectorImpl& Left, const SmallVectorImpl& Right) {
    return std::lexicographical_compare_three_way(
        Left.begin(), Left.end(), Right.begin(), Right.end(), [](const T& A, const T& B) {
          if (A < B)
            return std::weak_ordering::less;
          return B < A ? std::weak_ordering::greater : std::weak_ordering::equivalent;
        });
  }

protected:
  SmallVectorImpl() = default;
  ~SmallVectorImpl() = default;

private:
  size_t indexOf(const_iterator Position) const {
    assert(Position >= begin() && Position <= end() && "Iterator is out of bounds.");
    return Position - begin();
  }

  /// Such a range does not survive growing or clearing the vector.
  template <typename Iterator>
  bool isOwnRange(const Iterator& First, const Iterator& Last) const {
    using Reference = std::iter_reference_t<Iterator>;
    if constexpr (std::is_same_v<Reference, T&> || std::is_same_v<Reference, const T&>) {
      const std::less<const T*> IsBelow;
      return First != Last && !IsBelow(&*First, begin()) && IsBelow(&*First, end());
    }
    return false;
  }

  void appendCopy(SmallVectorImpl&& Copy) {
    append(std::move_iterator(Copy.begin()), std::move_iterator(Copy.end()));
  }

  void truncate(size_t Count) {
    std::destroy(rbegin(), std::reverse_iterator(begin() + Count));
    Size = static_cast<uint32_t>(Count);
  }

  /// Moves the elements from Tail on to position Index, in front of those that were there.
  iterator rotateTailTo(size_t Index, size_t Tail) {
    std::rotate(begin() + Index, begin() + Tail, end());
    return begin() + Index;
  }

  /// Value is a copy, because the original may have been one of the elements that growing moves.
  T& growAndPush(T Value) {
    grow(size() + 1);
    T* Element = std::construct_at(end(), std::move(Value));
    ++Size;
    return *Element;
  }

  void grow(size_t MinCapacity) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if constexpr (std::is_trivially_move_constructible_v<T> &&
                  std::is_trivially_destructible_v<T>) {
      grow_pod(MinCapacity, sizeof(T));
    } else {
      const size_t NewCapacity = std::max(std::bit_ceil(capacity() + 3), MinCapacity);
      T* Block = static_cast<T*>(allocateBlock(NewCapacity, sizeof(T)));
      std::uninitialized_move(begin(), end(), Block);
      std::destroy(begin(), end());
      adoptBlock(Block, NewCapacity);
    }
  }
};

/// A vector with room for N elements before it allocates; N may be 0.
template <typename T, unsigned N>
class SmallVector : public SmallVectorImpl<T> {
  using Impl = SmallVectorImpl<T>;

public:
  SmallVector() {
    if constexpr (N != 0)
      this->useInlineStorage(Inline.Bytes, N);
  }
  explicit SmallVector(size_t Count) : SmallVector() { this->resize(Count); }
  SmallVector(size_t Count, const T& Value) : SmallVector() { this->append(Count, Value); }
  template <std::input_iterator Iterator>
  SmallVector(Iterator First, Iterator Last) : SmallVector() {
    this->append(First, Last);
  }
  SmallVector(std::initializer_list<T> List) : SmallVector(List.begin(), List.end()) {}
  SmallVector(const SmallVector& Other) : SmallVector(Other.begin(), Other.end()) {}
  SmallVector(const Impl& Other) : SmallVector(Other.begin(), Other.end()) {}
  SmallVector(SmallVector&& Other) noexcept : SmallVector() { Impl::operator=(std::move(Other)); }
  SmallVector(Impl&& Other) noexcept : SmallVector() { Impl::operator=(std::move(Other)); }

  // The elements have to go before the storage that they may lie in.
  ~SmallVector() { this->clear(); }

  SmallVector& operator=(const SmallVector& Other) {
    Impl::operator=(Other);
    return *this;
  }
  SmallVector& operator=(SmallVector&& Other) noexcept {
    Impl::operator=(std::move(Other));
    return *this;
  }

private:
  struct NoRoom {};
  struct Room {
    alignas(T) std::byte Bytes[N * sizeof(T)];
  };
  [[no_unique_address]] std::conditional_t<N == 0, NoRoom, Room> Inline;
};

} // namespace vorn
