// The machine value types. Their numbers are shared by target descriptions, by type inference and
// by the generated tables, so they never change.

#pragma once

#include "vorn/Support/ErrorHandling.h"

#include <cassert>
#include <cstdint>
#include <iterator>

namespace vorn {

/// One machine value type, with the questions that can be asked of it.
class MVT {
public:
  // clang-format off
  enum SimpleValueType : int8_t {
    Other,
    i1, i8, i16, i32, i64, i128,
    f16, f32, f64, f80, f128, ppcf128,
    v2i1, v4i1, v8i1, v16i1, v32i1, v64i1, v512i1, v1024i1,
    v1i8, v2i8, v4i8, v8i8, v16i8, v32i8, v64i8, v128i8, v256i8,
    v1i16, v2i16, v4i16, v8i16, v16i16, v32i16, v64i16, v128i16,
    v1i32, v2i32, v4i32, v8i32, v16i32, v32i32, v64i32,
    v1i64, v2i64, v4i64, v8i64, v16i64, v32i64,
    v1i128,
    v2f16, v4f16, v8f16,
    v1f32, v2f32, v4f32, v8f32, v16f32,
    v1f64, v2f64, v4f64, v8f64,
    x86mmx, Glue, isVoid, Untyped,
    LAST_VALUETYPE, ///< One past the last concrete type.

    // Markers, and placeholders that a pattern or a signature resolves.
    token = 120, Metadata, iPTRAny, vAny, fAny, iAny, iPTR, Any,
  };
  // clang-format on

  SimpleValueType SimpleTy;

  constexpr MVT(SimpleValueType SimpleTy) : SimpleTy(SimpleTy) {}

  friend constexpr bool operator==(MVT, MVT) = default;

  /// Whether some type has this number.
  static constexpr bool isValidNumber(int64_t Number) {
    return (Number >= Other && Number < LAST_VALUETYPE) || (Number >= token && Number <= Any);
  }

  /// True for scalar integers and for vectors of them.
  constexpr bool isInteger() const { return isBetween(i1, i128) || isBetween(v2i1, v1i128); }

  /// True for scalar floating-point types and for vectors of them.
  constexpr bool isFloatingPoint() const {
    return isBetween(f16, ppcf128) || isBetween(v2f16, v8f64);
  }

  constexpr bool isVector() const { return isBetween(v2i1, v8f64); }

  /// True for the placeholders that stand for any type of a kind; `iPTR` is not one of them.
  constexpr bool isOverloaded() const { return isBetween(iPTRAny, iAny) || SimpleTy == Any; }

  constexpr MVT getVectorElementType() const { return getVectorShape().Element; }
  constexpr unsigned getVectorNumElements() const { return getVectorShape().NumElements; }

  /// The element type of a vector; any other type itself.
  constexpr MVT getScalarType() const { return isVector() ? getVectorElementType() : *this; }

  constexpr bool hasSize() const { return isBetween(i1, x86mmx); }

  /// Requires `hasSize()`: check it first for a type that comes from the input.
  constexpr unsigned getSizeInBits() const {
    if (isVector())
      return getVectorNumElements() * getScalarSizeInBits();
    if (!hasSize())
      vorn_unreachable(whySizeless());
    return SimpleTy == x86mmx ? 64 : ScalarSizes[SimpleTy - i1];
  }

  constexpr unsigned getScalarSizeInBits() const { return getScalarType().getSizeInBits(); }

private:
  struct VectorShape {
    SimpleValueType Element;
    unsigned NumElements;
  };

  static constexpr unsigned ScalarSizes[] = {1, 8, 16, 32, 64, 128, 16, 32, 64, 80, 128, 128};
  static_assert(std::size(ScalarSizes) == ppcf128 - i1 + 1);

  // clang-format off
  static constexpr VectorShape VectorShapes[] = {
      {i1, 2}, {i1, 4}, {i1, 8}, {i1, 16}, {i1, 32}, {i1, 64}, {i1, 512}, {i1, 1024},
      {i8, 1}, {i8, 2}, {i8, 4}, {i8, 8}, {i8, 16}, {i8, 32}, {i8, 64}, {i8, 128}, {i8, 256},
      {i16, 1}, {i16, 2}, {i16, 4}, {i16, 8}, {i16, 16}, {i16, 32}, {i16, 64}, {i16, 128},
      {i32, 1}, {i32, 2}, {i32, 4}, {i32, 8}, {i32, 16}, {i32, 32}, {i32, 64},
      {i64, 1}, {i64, 2}, {i64, 4}, {i64, 8}, {i64, 16}, {i64, 32},
      {i128, 1},
      {f16, 2}, {f16, 4}, {f16, 8},
      {f32, 1}, {f32, 2}, {f32, 4}, {f32, 8}, {f32, 16},
      {f64, 1}, {f64, 2}, {f64, 4}, {f64, 8},
  };
  // clang-format on
  static_assert(std::size(VectorShapes) == v8f64 - v2i1 + 1);

  constexpr bool isBetween(SimpleValueType First, SimpleValueType Last) const {
    return SimpleTy >= First && SimpleTy <= Last;
  }

  constexpr VectorShape getVectorShape() const {
    assert(isVector() && "Not a vector type");
    return VectorShapes[SimpleTy - v2i1];
  }

  constexpr const char* whySizeless() const {
    switch (SimpleTy) {
      case Other:
        return "Value type is non-standard value, Other.";
      case iPTR:
        return "Value type size is target-dependent. Ask TLI.";
      case token:
        return "Token type is a sentinel that cannot be used in codegen and has no size";
      case Metadata:
        return "Value type is metadata.";
      default:
        return isOverloaded() ? "Value type is overloaded."
                              : "getSizeInBits called on extended MVT.";
    }
  }
};

} // namespace vorn
