// The sets of value types that pattern type inference narrows.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/CodeGen/MachineValueType.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <string>

namespace vorn {

class TreePattern;
class raw_ostream;

namespace EEVT {

/// The types that one result of a pattern node may still have. The empty set means any type.
///
/// Each narrowing operation returns whether it changed a set. One that leaves no type reports a
/// contradiction to the pattern `TP` and returns false; once `TP` has failed, they change nothing.
class TypeSet {
public:
  TypeSet() = default;

  /// Just `VT`; or, for `iAny`, `fAny` and `vAny`, the target's legal types of that kind. A type
  /// that no value can have is an error of `TP`.
  TypeSet(MVT::SimpleValueType VT, TreePattern& TP);

  /// Exactly the listed types.
  explicit TypeSet(ArrayRef<MVT::SimpleValueType> VTList);

  bool operator==(const TypeSet&) const = default;

  bool isCompletelyUnknown() const { return !Types; }
  unsigned size() const { return std::popcount(lowHalf()) + std::popcount(highHalf()); }

  /// The type with the lowest number. Requires a set that is not empty.
  MVT::SimpleValueType front() const {
    assert(Types && "An unknown set has no first type");
    return MVT::SimpleValueType(lowHalf() ? std::countr_zero(lowHalf())
                                          : 64 + std::countr_zero(highHalf()));
  }

  /// Whether the set holds one type, and one that a selector can test for.
  bool isConcrete() const {
    return hasOneType() &&
           (front() < MVT::LAST_VALUETYPE || front() == MVT::iPTR || front() == MVT::iPTRAny);
  }

  MVT::SimpleValueType getConcrete() const {
    assert(isConcrete() && "Type isn't concrete yet");
    return front();
  }

  bool hasIntegerTypes() const;
  bool hasFloatingPointTypes() const;

  /// "<empty>", "i32" or "{i32:f32}".
  std::string getName() const;
  void printName(raw_ostream& OS) const;

  size_t hash() const { return lowHalf() ^ std::rotl(highHalf(), 32); }

  /// Intersects this set with `InVT`; a pointer type and an integer type count as compatible.
  /// Inference merges about a million times on a large target, mostly sets that say nothing new.
  bool MergeInTypeInfo(const TypeSet& InVT, TreePattern& TP) {
    return !InVT.isCompletelyUnknown() && *this != InVT && mergeDifferent(InVT, TP);
  }
  bool MergeInTypeInfo(MVT::SimpleValueType VT, TreePattern& TP) {
    return MergeInTypeInfo(TypeSet(VT, TP), TP);
  }

  /// Merges `Other` into this set, then this set into `Other`.
  bool unifyWith(TypeSet& Other, TreePattern& TP) {
    const bool MadeChange = MergeInTypeInfo(Other, TP);
    return Other.MergeInTypeInfo(*this, TP) || MadeChange;
  }

  /// Leaves a set without floating-point types alone, so that `iPTR` passes as an integer.
  /// Inference asks this of most operands in every pass, and most already hold only integers.
  bool EnforceInteger(TreePattern& TP) {
    return (!Types || (Types & FloatTypeMask)) && enforceClass(Integers, TP);
  }
  bool EnforceFloatingPoint(TreePattern& TP);
  bool EnforceScalar(TreePattern& TP);
  bool EnforceVector(TreePattern& TP);

  /// Every type of this set must be smaller than some type of `Other`.
  bool EnforceSmallerThan(TypeSet& Other, TreePattern& TP);

  /// This set holds vectors with elements of the given type.
  bool EnforceVectorEltTypeIs(MVT::SimpleValueType VT, TreePattern& TP);
  bool EnforceVectorEltTypeIs(TypeSet& VTOperand, TreePattern& TP);

  /// `VTOperand` holds shorter vectors with the same element type as those of this set.
  bool EnforceVectorSubVectorTypeIs(TypeSet& VTOperand, TreePattern& TP);

  bool EnforceVectorSameNumElts(TypeSet& VTOperand, TreePattern& TP);
  bool EnforceSameSize(TypeSet& VTOperand, TreePattern& TP);

private:
  /// One bit for each type number.
  using Mask = __uint128_t;

  struct TypeClass;
  static const TypeClass Legal, Integers, FloatingPoints, Scalars, Vectors;
  static const Mask FloatTypeMask;

  static constexpr Mask bit(int Type) { return Mask(1) << Type; }
  uint64_t lowHalf() const { return static_cast<uint64_t>(Types); }
  uint64_t highHalf() const { return static_cast<uint64_t>(Types >> 64); }
  bool hasOneType() const { return Types && !(Types & (Types - 1)); }
  bool startsWithPointer() const { return front() == MVT::iPTR || front() == MVT::iPTRAny; }
  bool hasOnlySizedTypes() const;
  SmallVector<MVT, 4> members() const;

  template <typename Predicate>
  static constexpr Mask select(Mask Candidates, Predicate Keep);
  template <typename Complaint>
  bool narrow(Mask Allowed, TreePattern& TP, Complaint Complain);
  template <typename Predicate>
  bool narrowToMatch(const TypeSet& Model, StringRef Relation, TreePattern& TP, Predicate Keep);

  bool mergeDifferent(const TypeSet& InVT, TreePattern& TP);
  bool FillWithPossibleTypes(TreePattern& TP, const TypeClass& Class);
  bool enforceClass(const TypeClass& Class, TreePattern& TP);
  bool adoptNumberKindOf(const TypeSet& Model, TreePattern& TP);
  bool adoptShapeOf(const TypeSet& Model, TreePattern& TP);
  bool adoptElementTypeOf(const TypeSet& Model, TreePattern& TP);
  bool enforceSizeOrder(TypeSet& Other, TreePattern& TP);

  Mask Types = 0;
};

} // namespace EEVT
} // namespace vorn
