// Traces are compiled, but never written. Generated text includes it under this name.
#pragma once

#include <iostream>

#define DEBUG(Statement) \
  if (false)             \
  Statement

namespace vorn {

inline std::ostream& dbgs() { return std::cerr; }

} // namespace vorn
