// The scheduling tables within the subtarget output.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <memory>

namespace vorn {

class CodeGenSchedModels;
class raw_ostream;

/// The itineraries, the per-operand tables, the processor models and the table that finds a model
/// by processor name. They are worked out and checked when this is made, and only written after.
class SchedModelOutput {
public:
  explicit SchedModelOutput(const CodeGenSchedModels& SchedModels);
  ~SchedModelOutput();

  /// The last line is left open.
  void emit(StringRef Target, raw_ostream& OS) const;

private:
  struct Tables;
  std::unique_ptr<const Tables> Computed;
};

} // namespace vorn
