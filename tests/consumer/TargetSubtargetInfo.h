// The base of a target's generated subtarget class.

#pragma once

#include "MCSubtargetInfo.h"
#include "MachineInstr.h"

namespace vorn {

class TargetSchedModel;

class TargetSubtargetInfo : public MCSubtargetInfo {
public:
  using MCSubtargetInfo::MCSubtargetInfo;
  virtual ~TargetSubtargetInfo() = default;

  /// The class that a variant class stands for in `MI`.
  virtual unsigned resolveSchedClass(unsigned SchedClass, const MachineInstr* MI,
                                     const TargetSchedModel* SchedModel) const = 0;
};

} // namespace vorn
