// What a generated encoder needs.

#pragma once

#include "MCSubtargetInfo.h"
#include "vorn/MC/MCInst.h"
#include "vorn/Support/raw_ostream.h"

#include <string>
#include <vector>

namespace vorn {

struct MCFixup {};

[[noreturn]] inline void report_fatal_error(const std::string& Message) {
  throw std::runtime_error(Message);
}

} // namespace vorn
