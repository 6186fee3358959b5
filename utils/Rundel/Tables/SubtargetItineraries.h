// The itinerary tables within the subtarget output.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn {

class CodeGenSchedModels;
class raw_ostream;

/// Writes the constants for units and bypasses, the shared tables of stages, operand cycles and
/// forwarding paths, and one array into those tables for each set of itineraries.
void emitItineraryTables(const CodeGenSchedModels& SchedModels, StringRef Target, raw_ostream& OS);

} // namespace vorn
