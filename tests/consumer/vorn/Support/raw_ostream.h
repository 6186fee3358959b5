// The stream that generated text writes to, and includes under this name.
#pragma once

#include <ostream>

namespace vorn {

using raw_ostream = std::ostream;

} // namespace vorn
