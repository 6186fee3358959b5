// The scheduling tables within the subtarget output.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn {

class CodeGenSchedModels;
class raw_ostream;

/// Writes the itineraries, the per-operand tables, the processor models and the table that finds a
/// model by processor name. The last line is left open.
void EmitSchedModel(const CodeGenSchedModels& SchedModels, StringRef Target, raw_ostream& OS);

} // namespace vorn
