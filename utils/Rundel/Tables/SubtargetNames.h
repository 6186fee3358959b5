// The names that the subtarget output declares in the consumer's namespace, checked for meeting.

#pragma once

#include "Target/CodeGenSchedule.h"

namespace vorn {

/// Ends the run at the record that brings a name of the subtarget's tables (a processor model, its
/// resources and classes, the itineraries and their namespaces, and the constants in those) that
/// another one, or one of the output's fixed tables and types, has already taken. With `Features`,
/// the target's name is also the namespace of their enumeration.
void checkSubtargetNames(const CodeGenSchedModels& SchedModels, const Record* TargetDef,
                         const RecVec& Features);

} // namespace vorn
