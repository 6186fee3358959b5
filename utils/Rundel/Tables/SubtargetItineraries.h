// The itinerary tables within the subtarget output.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <memory>

namespace vorn {

class CodeGenSchedModels;
class raw_ostream;

/// The constants for units and bypasses, the shared tables of stages, operand cycles and
/// forwarding paths, and one array into those tables for each set of itineraries. They are laid
/// out and checked when this is made, and only written after.
class ItineraryOutput {
public:
  explicit ItineraryOutput(const CodeGenSchedModels& SchedModels);
  ~ItineraryOutput();

  void emit(StringRef Target, raw_ostream& OS) const;

private:
  struct Tables;
  std::unique_ptr<const Tables> Computed;
};

} // namespace vorn
