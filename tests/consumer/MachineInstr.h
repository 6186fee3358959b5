// A machine instruction as the code generator sees it.
#pragma once

#include "MCInst.h"

namespace vorn {

struct MachineInstr : MCInst {};

} // namespace vorn
