// The instructions and registers of Bench.rdl, and what its patterns ask of a selector.

#pragma once

#include "FastISel.h"
#include "SelectionDAGISel.h"

#define GET_INSTRINFO_ENUM
#include "Bench-instr-info.inc"
#define GET_REGINFO_ENUM
#include "Bench-register-info.inc"
#define GET_REGINFO_HEADER
#include "Bench-register-info.inc"

namespace vorn {

namespace TargetOpcode = Bench;

const MCInstrInfo& getBenchInstrs();
const MCRegisterInfo& getBenchRegisters();

/// `Base` is either kind of selector.
template <typename Base>
struct BenchSelector : Base {
  BenchSelector() : Base(getBenchInstrs(), getBenchRegisters()) {}

  bool hasFeature(unsigned Number) const { return Features >> Number & 1; }

  unsigned Features = 0;
};

} // namespace vorn

// What Spelled.rdl names from the global namespace.
namespace SpelledISD {
inline constexpr unsigned MUL = vorn::ISD::MUL;
} // namespace SpelledISD

namespace spelled {
/// Any node: the class shows only that a predicate may cast to a template.
template <int Bits>
using Sized = vorn::SDNode;
} // namespace spelled
