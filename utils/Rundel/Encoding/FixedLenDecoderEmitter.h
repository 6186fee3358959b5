// The decoder for targets whose instructions are words of a few fixed sizes.

#pragma once

#include "Encoding/DecoderOperands.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {

/// Writes a table for each decoder namespace and size, and the functions that interpret them.
void EmitFixedLenDecoder(CodeGenTarget& Target, raw_ostream& OS, const DecoderSyntax& Syntax);

} // namespace vorn
