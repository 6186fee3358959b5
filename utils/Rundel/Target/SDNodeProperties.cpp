// The names of the records that stand for node properties.

#include "Target/SDNodeProperties.h"

#include <algorithm>
#include <iterator>

namespace vorn {

std::optional<SDNP> lookupSDNodeProperty(StringRef Name) {
  static constexpr StringRef Names[] = {
      "SDNPCommutative", "SDNPAssociative", "SDNPHasChain",   "SDNPOutGlue",    "SDNPInGlue",
      "SDNPOptInGlue",   "SDNPMayLoad",     "SDNPMayStore",   "SDNPSideEffect", "SDNPMemOperand",
      "SDNPVariadic",    "SDNPWantRoot",    "SDNPWantParent",
  };
  static_assert(std::size(Names) == SDNPWantParent + 1);

  const auto Found = std::ranges::find(Names, Name);
  if (Found == std::end(Names))
    return std::nullopt;
  return static_cast<SDNP>(Found - Names);
}

} // namespace vorn
