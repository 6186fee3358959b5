// The decoder for a target named X86, which has tables of its own. It is built in X86/, which reads
// the encodings as the rest of this folder does; this folder reaches it only through this header.

#pragma once

#include "Target/CodeGenTarget.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {

/// Writes the operand sets, instruction specifiers, contexts and opcode tables of all instructions.
void EmitX86Decoder(const CodeGenTarget& Target, raw_ostream& OS);

} // namespace vorn
