// The streams that generated code writes to.

#pragma once

#include <iostream>
#include <sstream>

namespace vorn {

using raw_ostream = std::ostream;

/// Generated code reads the text back only through `str()`.
using raw_string_ostream = std::ostringstream;

inline raw_ostream& errs() { return std::cerr; }

} // namespace vorn
