// The properties that selection nodes and complex patterns can have.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <optional>

namespace vorn {

/// A property's number is its bit position in a property mask.
enum SDNP {
  SDNPCommutative,
  SDNPAssociative,
  SDNPHasChain,
  SDNPOutGlue,
  SDNPInGlue,
  SDNPOptInGlue,
  SDNPMayLoad,
  SDNPMayStore,
  SDNPSideEffect,
  SDNPMemOperand,
  SDNPVariadic,
  SDNPWantRoot,   ///< Complex patterns only.
  SDNPWantParent, ///< Complex patterns only.
};

/// The property that a record of this name stands for, if any.
std::optional<SDNP> lookupSDNodeProperty(StringRef Name);

} // namespace vorn
