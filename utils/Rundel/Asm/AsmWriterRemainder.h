// The switch over opcodes that prints what the packed words of `printInstruction` have no room for.

#pragma once

#include "Target/CodeGenInstruction.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

#include <span>

namespace vorn {

/// What an instruction has yet to print.
struct PendingProgram {
  const CodeGenInstruction* Instruction;
  unsigned EnumIndex;
  std::span<const unsigned> Pieces; ///< The numbers of its pieces; equal pieces, equal numbers.
};

/// Programs that differ in at most one piece share a case. Writes nothing if there are none.
/// Each must have a piece left; `Statements` holds the statement of each piece number.
void emitRemainderSwitch(ArrayRef<PendingProgram> Programs, ArrayRef<StringRef> Statements,
                         raw_ostream& OS);

} // namespace vorn
