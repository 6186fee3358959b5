// The base of the generated register-information class. Generated text includes it by this path.

#pragma once

#include "MCRegisterInfo.h"
#include "MachineFunction.h"
#include "ValueTypes.h"

namespace vorn {

struct TargetRegisterClass {
  unsigned getID() const { return MC->ID; }
  bool contains(unsigned Reg) const { return MC->contains(Reg); }

  const MCRegisterClass* MC;
  const MVT::SimpleValueType* VTs;
  /// The mask of the sub-classes, then one of super-register classes for each `SuperRegIndices`.
  const uint32_t* ClassMasks;
  const uint16_t* SuperRegIndices;
  unsigned LaneMask;
  uint8_t AllocationPriority;
  bool HasDisjunctSubRegs;
  const TargetRegisterClass* const* SuperClasses;
  ArrayRef<MCPhysReg> (*GetAllocationOrder)(const MachineFunction&);
};

struct TargetRegisterInfoDesc {
  unsigned CostPerUse;
  bool InAllocatableClass;
};

struct RegClassWeight {
  unsigned RegWeight;
  unsigned WeightLimit;
};

class TargetRegisterInfo : public MCRegisterInfo {
public:
  using ClassIterator = const TargetRegisterClass* const*;

  TargetRegisterInfo(const TargetRegisterInfoDesc* Extras, ClassIterator FirstClass,
                     ClassIterator EndOfClasses, const char* const* SubRegIndexNames,
                     const unsigned* SubRegIndexLaneMasks, unsigned CoveringLanes)
      : Extras(Extras),
        Classes(FirstClass, EndOfClasses),
        SubRegIndexNames(SubRegIndexNames),
        SubRegIndexLaneMasks(SubRegIndexLaneMasks),
        CoveringLanes(CoveringLanes) {}
  virtual ~TargetRegisterInfo() = default;

  const TargetRegisterClass* getRegClass(unsigned ID) const { return Classes[ID]; }

  // A target without sub-register indices leaves these three as they are.
  virtual unsigned composeSubRegIndicesImpl(unsigned, unsigned) const { return 0; }
  virtual unsigned composeSubRegIndexLaneMaskImpl(unsigned, unsigned) const { return 0; }
  virtual const TargetRegisterClass* getSubClassWithSubReg(const TargetRegisterClass* RC,
                                                           unsigned) const {
    return RC;
  }

  virtual const RegClassWeight& getRegClassWeight(const TargetRegisterClass* RC) const = 0;
  virtual unsigned getRegUnitWeight(unsigned RegUnit) const = 0;
  virtual unsigned getNumRegPressureSets() const = 0;
  virtual const char* getRegPressureSetName(unsigned Idx) const = 0;
  virtual unsigned getRegPressureSetLimit(const MachineFunction& MF, unsigned Idx) const = 0;
  virtual const int* getRegClassPressureSets(const TargetRegisterClass* RC) const = 0;
  virtual const int* getRegUnitPressureSets(unsigned RegUnit) const = 0;
  virtual ArrayRef<const char*> getRegMaskNames() const = 0;
  virtual ArrayRef<const uint32_t*> getRegMasks() const = 0;

  const TargetRegisterInfoDesc* const Extras; ///< By register.
  const ArrayRef<const TargetRegisterClass*> Classes;
  const char* const* const SubRegIndexNames;  ///< From index 1.
  const unsigned* const SubRegIndexLaneMasks; ///< From index 0.
  const unsigned CoveringLanes;
};

/// Tests a bit in a mask of registers or of classes.
inline bool isInMask(const uint32_t* Mask, unsigned Bit) { return Mask[Bit / 32] >> Bit % 32 & 1; }

} // namespace vorn
