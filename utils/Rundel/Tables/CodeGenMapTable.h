// The relation tables of the instruction information.

#pragma once

namespace vorn {

class CodeGenTarget;
class raw_ostream;
class RecordKeeper;

/// Writes the section GET_INSTRMAP_INFO, with a function for each `InstrMapping` that leads from an
/// opcode to those of related instructions. Writes nothing if there is no mapping.
void EmitMapTable(const RecordKeeper& Records, const CodeGenTarget& Target, raw_ostream& OS);

} // namespace vorn
