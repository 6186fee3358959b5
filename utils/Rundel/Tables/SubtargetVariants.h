// The function of the subtarget class that resolves variant scheduling classes at run time.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn {

class CodeGenSchedModels;
class raw_ostream;
class RecordKeeper;

/// Writes `resolveSchedClass` as a member of `ClassName`.
void emitResolveSchedClass(const RecordKeeper& Records, const CodeGenSchedModels& SchedModels,
                           StringRef ClassName, raw_ostream& OS);

} // namespace vorn
