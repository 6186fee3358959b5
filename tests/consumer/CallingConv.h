// What the generated calling conventions work on: the registers and the stack of one call.

#pragma once

#include "ValueTypes.h"

#include <set>
#include <vector>

namespace vorn {

namespace ISD {
struct ArgFlagsTy {
  enum Extension { None, Sign, Zero } Ext = None;
  bool ByVal = false;

  bool isSExt() const { return Ext == Sign; }
  bool isZExt() const { return Ext == Zero; }
};
} // namespace ISD

/// Where one value goes, and as what.
struct CCValAssign {
  enum LocInfo { Full, SExt, ZExt, AExt, SExtUpper, ZExtUpper, AExtUpper, FPExt, BCvt, Indirect };

  static CCValAssign getReg(unsigned, MVT, unsigned Reg, MVT LocVT, LocInfo How) {
    return {true, Reg, LocVT, How};
  }
  static CCValAssign getMem(unsigned, MVT, unsigned Offset, MVT LocVT, LocInfo How) {
    return {false, Offset, LocVT, How};
  }
  bool operator==(const CCValAssign&) const = default;

  bool InRegister;
  unsigned Place; ///< The register, or the offset on the stack.
  MVT LocVT;
  LocInfo How;
};

struct EVT {
  explicit EVT(MVT VT) : VT(VT) {}
  MVT getTypeForEVT(int /*Context*/) const { return VT; }
  MVT VT;
};

/// Stands for the function and the data layout too, which know types of four and of eight bytes.
class CCState {
public:
  /// The first free register, or 0.
  unsigned AllocateReg(ArrayRef<MCPhysReg> Regs, ArrayRef<MCPhysReg> Shadows = {}) {
    for (size_t I = 0; I != Regs.size(); ++I)
      if (Used.insert(Regs[I]).second) {
        if (!Shadows.empty())
          Used.insert(Shadows[I]);
        return Regs[I];
      }
    return 0;
  }
  unsigned AllocateReg(MCPhysReg Reg) { return AllocateReg({&Reg, 1}); }
  unsigned AllocateReg(MCPhysReg Reg, MCPhysReg Shadow) {
    return AllocateReg({&Reg, 1}, {&Shadow, 1});
  }

  unsigned AllocateStack(unsigned Size, unsigned Align, ArrayRef<MCPhysReg> Shadows = {}) {
    Used.insert(Shadows.begin(), Shadows.end());
    const unsigned Offset = (StackSize + Align - 1) / Align * Align;
    StackSize = Offset + Size;
    return Offset;
  }

  void HandleByVal(unsigned ValNo, MVT ValVT, MVT LocVT, CCValAssign::LocInfo How, unsigned Size,
                   unsigned Align, ISD::ArgFlagsTy) {
    addLoc(CCValAssign::getMem(ValNo, ValVT, AllocateStack(Size, Align), LocVT, How));
  }

  void addLoc(const CCValAssign& Loc) { Locs.push_back(Loc); }

  int getContext() const { return 0; }
  const CCState& getMachineFunction() const { return *this; }
  const CCState& getDataLayout() const { return *this; }
  unsigned getTypeAllocSize(MVT VT) const { return VT == MVT::i64 || VT == MVT::f64 ? 8 : 4; }
  unsigned getABITypeAlignment(MVT VT) const { return getTypeAllocSize(VT); }

  std::vector<CCValAssign> Locs;

private:
  std::set<MCPhysReg> Used;
  unsigned StackSize = 0;
};

} // namespace vorn
