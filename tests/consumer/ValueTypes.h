// The machine value types, under the names and numbers that generated text uses.

#pragma once

#include "Basics.h"

namespace vorn {

struct MVT {
  // clang-format off
  enum SimpleValueType : uint8_t {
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
    token = 120, Metadata, iPTRAny, vAny, fAny, iAny, iPTR, Any,
  };
  // clang-format on

  MVT(SimpleValueType SimpleTy = Other) : SimpleTy(SimpleTy) {}
  bool operator==(const MVT&) const = default;

  SimpleValueType SimpleTy;
};

} // namespace vorn
