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
