// Traces of generated code, which are compiled but never written.

#pragma once

#include "vorn/Support/raw_ostream.h"

#define DEBUG(...) \
  if (false) {     \
    __VA_ARGS__;   \
  }

namespace vorn {

inline raw_ostream& dbgs() { return errs(); }

} // namespace vorn
