// The machine that the program was built for.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <string>

namespace vorn::sys {

/// The target triple that the build was configured with, normalised.
std::string getDefaultTargetTriple();

/// The name of the processor. No detection is done on this platform.
inline StringRef getHostCPUName() { return "generic"; }

} // namespace vorn::sys
