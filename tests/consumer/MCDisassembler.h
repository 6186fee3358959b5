// What a fixed-length decoder needs besides the headers that it includes itself.

#pragma once

#include "MCSubtargetInfo.h"

namespace vorn {

struct MCDisassembler {
  enum DecodeStatus { Fail, SoftFail, Success };
};
using DecodeStatus = MCDisassembler::DecodeStatus;

namespace MCD {
enum {
  OPC_ExtractField = 1,
  OPC_FilterValue,
  OPC_CheckField,
  OPC_CheckPredicate,
  OPC_Decode,
  OPC_TryDecode,
  OPC_SoftFail,
  OPC_Fail,
};
} // namespace MCD

} // namespace vorn
