// Insertion, removal and growth for all SmallPtrSets.

#include "vorn/ADT/SmallPtrSet.h"

#include <cassert>
#include <memory>
#include <span>

namespace vorn {

void SmallPtrSetImplBase::clear() {
  if (!isSmall())
    std::allocator<Slot>().deallocate(CurArray, CurArraySize);
  CurArray = SmallArray;
  CurArraySize = SmallSize;
  NumNonEmpty = NumTombstones = 0;
}

auto SmallPtrSetImplBase::insert_imp(Slot Pointer) -> std::pair<Slot*, bool> {
  assert(isLive(Pointer) && "a marker cannot be an element");
  if (!isSmall())
    return insert_imp_big(Pointer);

  Slot* LastTombstone = nullptr;
  for (Slot& Used : std::span(CurArray, NumNonEmpty)) {
    if (Used == Pointer)
      return {&Used, false};
    if (Used == TombstoneMarker)
      LastTombstone = &Used;
  }
  if (LastTombstone)
    return {occupy(LastTombstone, Pointer), true};
  if (NumNonEmpty == CurArraySize)
    return insert_imp_big(Pointer);
  CurArray[NumNonEmpty] = Pointer;
  return {CurArray + NumNonEmpty++, true};
}

auto SmallPtrSetImplBase::insert_imp_big(Slot Pointer) -> std::pair<Slot*, bool> {
  // At most three quarters live and at least an eighth empty: every probe ends, and soon.
  if (size() * 4 >= size_t(CurArraySize) * 3)
    Grow(isSmall() ? 128 : CurArraySize * 2);
  else if (CurArraySize - NumNonEmpty < CurArraySize / 8)
    Grow(CurArraySize);

  Slot* Bucket = FindBucketFor(Pointer);
  if (*Bucket == Pointer)
    return {Bucket, false};
  return {occupy(Bucket, Pointer), true};
}

auto SmallPtrSetImplBase::occupy(Slot* Free, Slot Pointer) -> Slot* {
  if (*Free == TombstoneMarker)
    --NumTombstones;
  else
    ++NumNonEmpty;
  *Free = Pointer;
  return Free;
}

bool SmallPtrSetImplBase::erase_imp(Slot Pointer) {
  Slot* Found = find_imp(Pointer);
  if (!Found)
    return false;
  *Found = TombstoneMarker;
  ++NumTombstones;
  return true;
}

auto SmallPtrSetImplBase::FindBucketFor(Slot Pointer) const -> Slot* {
  const auto Low = static_cast<uint32_t>(Pointer);
  const uint32_t Mask = CurArraySize - 1;
  Slot* FirstTombstone = nullptr;
  for (uint32_t Index = (Low >> 4 ^ Low >> 9) & Mask, Step = 1;; Index = (Index + Step++) & Mask) {
    Slot* Bucket = CurArray + Index;
    if (*Bucket == Pointer)
      return Bucket;
    if (*Bucket == EmptyMarker)
      return FirstTombstone ? FirstTombstone : Bucket;
    if (*Bucket == TombstoneMarker && !FirstTombstone)
      FirstTombstone = Bucket;
  }
}

void SmallPtrSetImplBase::Grow(uint32_t NewSize) {
  const std::span Old(slotsBegin(), slotsEnd());
  CurArray = std::allocator<Slot>().allocate(NewSize);
  CurArraySize = NewSize;
  NumNonEmpty = NumTombstones = 0;
  std::fill_n(CurArray, NewSize, EmptyMarker);

  for (const Slot Pointer : Old) {
    if (isLive(Pointer))
      occupy(FindBucketFor(Pointer), Pointer);
  }
  if (Old.data() != SmallArray)
    std::allocator<Slot>().deallocate(Old.data(), Old.size());
}

void SmallPtrSetImplBase::copyFrom(const SmallPtrSetImplBase& Other) {
  assert(&Other != this && SmallSize == Other.SmallSize);
  clear();
  if (!Other.isSmall())
    CurArray = std::allocator<Slot>().allocate(Other.CurArraySize);
  std::copy(Other.slotsBegin(), Other.slotsEnd(), CurArray);
  CurArraySize = Other.CurArraySize;
  NumNonEmpty = Other.NumNonEmpty;
  NumTombstones = Other.NumTombstones;
}

void SmallPtrSetImplBase::moveFrom(SmallPtrSetImplBase& Other) {
  assert(&Other != this && "Self-move should be handled by the caller.");
  if (Other.isSmall()) {
    copyFrom(Other);
  } else {
    clear();
    CurArray = std::exchange(Other.CurArray, Other.SmallArray);
    CurArraySize = Other.CurArraySize;
    NumNonEmpty = Other.NumNonEmpty;
    NumTombstones = Other.NumTombstones;
  }
  Other.clear();
}

} // namespace vorn
