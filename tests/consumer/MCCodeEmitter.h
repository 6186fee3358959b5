// What a generated encoder needs.

#pragma once

#include "MCSubtargetInfo.h"
#include "vorn/MC/MCInst.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {

struct MCFixup {};

} // namespace vorn
