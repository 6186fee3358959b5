// The names that the subtarget output declares in the consumer's namespace, checked for meeting.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn {

class CodeGenSchedModels;

/// Ends the run at the record that brings a name of the subtarget's tables (a processor model, its
/// resources and classes, the itineraries and their namespaces, and the constants in those) that
/// another one, or one of the output's fixed tables and types, has already taken.
void checkSubtargetNames(const CodeGenSchedModels& SchedModels, StringRef Target);

} // namespace vorn
