// The scheduler's view of a subtarget. Generated text includes it under this name.

#pragma once

#include "TargetSubtargetInfo.h"

namespace vorn {

class TargetSchedModel {
public:
  explicit TargetSchedModel(const TargetSubtargetInfo& Subtarget) : Subtarget(Subtarget) {}

  unsigned getProcessorID() const { return Subtarget.getSchedModel().ProcID; }

  /// The description of `MI`, whose opcode has the class `SchedClass`.
  const MCSchedClassDesc& resolve(unsigned SchedClass, const MachineInstr& MI) const {
    const MCSchedClassDesc* Classes = Subtarget.getSchedModel().Classes;
    if (Classes[SchedClass].isVariant())
      SchedClass = Subtarget.resolveSchedClass(SchedClass, &MI, this);
    return Classes[SchedClass];
  }

private:
  const TargetSubtargetInfo& Subtarget;
};

} // namespace vorn
