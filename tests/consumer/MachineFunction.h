// The function being compiled, from which generated text reaches the frame layout of its target.

#pragma once

namespace vorn {

class TargetFrameLowering {};

struct MachineFunction {
  struct Subtarget {
    const TargetFrameLowering* getFrameLowering() const { return FrameLowering; }

    const TargetFrameLowering* FrameLowering = nullptr;
  };

  const Subtarget& getSubtarget() const { return TheSubtarget; }

  Subtarget TheSubtarget;
  bool OptimizeForSize = false;
};

} // namespace vorn
