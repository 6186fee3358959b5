// A machine instruction as the code generator sees it.

#pragma once

#include "vorn/MC/MCInst.h"

namespace vorn {

struct MachineInstr : MCInst {};

} // namespace vorn
