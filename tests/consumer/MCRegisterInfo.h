// Reads the tables of the section GET_REGINFO_MC_DESC.

#pragma once

#include "Basics.h"

#include <optional>
#include <utility>
#include <vector>

namespace vorn {

class MCRegisterClass {
public:
  const MCPhysReg* begin() const { return Regs; }
  const MCPhysReg* end() const { return Regs + NumRegs; }
  unsigned getNumRegs() const { return NumRegs; }
  // `Bits` has one bit per register, the lowest first: register 10 is bit 2 of byte 1. The map may
  // stop after its last member, so a register beyond `NumBytes` is simply not contained.
  bool contains(unsigned Reg) const { return Reg / 8 < NumBytes && Bits[Reg / 8] >> Reg % 8 & 1; }

  const MCPhysReg* Regs; ///< In allocation order.
  const uint8_t* Bits;
  uint32_t NameOffset;
  uint16_t NumRegs;
  uint16_t NumBytes;
  uint16_t ID;
  uint16_t SpillBytes;
  uint16_t AlignmentBytes;
  int8_t CopyCost;
  bool Allocatable;
};

/// Where the lists of one register begin in the shared tables.
struct MCRegisterDesc {
  // All fields but `UnitsAndScale` are plain offsets: into `RegNames`, twice into `DiffLists`,
  // into `SubRegIndexLists` and, for the last, into `LaneMaskLists`.
  uint32_t Name;
  uint32_t SubRegs;
  uint32_t SuperRegs;
  uint32_t SubRegIndices;
  // The offset into `DiffLists` times 16, plus a scale below 16: 82 is offset 5 and scale 2.
  uint32_t UnitsAndScale;
  uint32_t UnitLaneMasks;
};

class MCRegisterInfo {
public:
  struct SubRegCoveredBits {
    uint16_t Offset;
    uint16_t Size;
  };

  // Serves both directions; which side is the Dwarf number depends on the table that holds the
  // pair.
  struct DwarfVORNRegPair {
    unsigned From;
    unsigned To;
  };

  /// The arguments of `InitMCRegisterInfo`, in order.
  struct Tables {
    const MCRegisterDesc* Descriptors;
    unsigned NumRegs; ///< With register 0.
    unsigned ReturnAddress;
    unsigned ProgramCounter;
    const MCRegisterClass* Classes;
    unsigned NumClasses;
    const MCPhysReg (*UnitRoots)[2];
    unsigned NumUnits;
    const MCPhysReg* DiffLists;
    const unsigned* LaneMaskLists;
    const char* RegNames;
    const char* ClassNames;
    const uint16_t* SubRegIndexLists;
    unsigned NumSubRegIndices; ///< With index 0.
    const SubRegCoveredBits* SubRegIndexRanges;
    const uint16_t* Encodings;
  };

  template <typename... Arguments>
  void InitMCRegisterInfo(Arguments... Values) {
    // The parentheses initialize the aggregate member by member, so the order of the fields in
    // `Tables` is the contract with the caller. Unlike braces, they permit narrowing conversions.
    T = Tables(Values...);
  }
  void mapDwarfRegsToVORNRegs(const DwarfVORNRegPair* Pairs, unsigned Size, bool IsEH) {
    FromDwarf[IsEH] = {Pairs, Size};
  }
  void mapVORNRegsToDwarfRegs(const DwarfVORNRegPair* Pairs, unsigned Size, bool IsEH) {
    ToDwarf[IsEH] = {Pairs, Size};
  }

  const Tables& getTables() const { return T; }
  StringRef getName(unsigned Reg) const { return T.RegNames + T.Descriptors[Reg].Name; }
  StringRef getName(const MCRegisterClass& RC) const { return T.ClassNames + RC.NameOffset; }
  uint16_t getEncodingValue(unsigned Reg) const { return T.Encodings[Reg]; }
  const MCRegisterClass& getRegClass(unsigned ID) const { return T.Classes[ID]; }

  // The register itself is only the starting value of the sums and is not in the result. The same
  // holds for `getSuperRegs`.
  std::vector<unsigned> getSubRegs(unsigned Reg) const {
    return decode(T.Descriptors[Reg].SubRegs, Reg, {});
  }
  std::vector<unsigned> getSuperRegs(unsigned Reg) const {
    return decode(T.Descriptors[Reg].SuperRegs, Reg, {});
  }

  /// The sub-register at `Index`, or 0.
  unsigned getSubReg(unsigned Reg, unsigned Index) const {
    // The list of indices runs parallel to the sub-registers, so the pointer must advance with
    // each of them, match or not. With indices 1, 2 and sub-registers 5, 6, index 2 gives 6.
    const uint16_t* Indices = T.SubRegIndexLists + T.Descriptors[Reg].SubRegIndices;
    for (unsigned Sub : getSubRegs(Reg))
      if (*Indices++ == Index)
        return Sub;
    return 0;
  }

  std::vector<unsigned> getUnits(unsigned Reg) const {
    // Every register has a unit, so a first difference of 0 does not end the list.
    const unsigned Offset = T.Descriptors[Reg].UnitsAndScale / 16;
    const unsigned Scale = T.Descriptors[Reg].UnitsAndScale % 16;
    // Register 3 with scale 2 and a first difference of 1 starts at unit 7. If 1 and 0 follow, the
    // units are 7 and 8.
    const MCPhysReg First = Reg * Scale + T.DiffLists[Offset];
    return decode(Offset + 1, First, {First});
  }

  /// Parallel to `getUnits`.
  ArrayRef<unsigned> getUnitLaneMasks(unsigned Reg) const {
    // Here the terminator is all ones, so a list cannot have that value as a mask.
    return upTo(~0u, T.LaneMaskLists + T.Descriptors[Reg].UnitLaneMasks);
  }

  std::optional<unsigned> getDwarfNumber(unsigned Reg, bool IsEH = false) const {
    return lookUp(ToDwarf[IsEH], Reg);
  }
  std::optional<unsigned> getRegOfDwarfNumber(unsigned Number, bool IsEH = false) const {
    return lookUp(FromDwarf[IsEH], Number);
  }

  /// The elements of `List` before the first `Terminator`.
  template <typename Element>
  static ArrayRef<Element> upTo(std::type_identity_t<Element> Terminator, const Element* List) {
    // The search has no bound, so the list must contain the terminator. The element type is
    // deduced from `List` alone, which lets callers pass a literal 0.
    return {List, std::ranges::find(List, std::unreachable_sentinel, Terminator)};
  }

private:
  std::vector<unsigned> decode(unsigned Offset, MCPhysReg Value, std::vector<unsigned> List) const {
    // Each difference is relative to the previous value, not to the first: from 10, the
    // differences 2, 3, 0 append 12 and 15. `List` brings the elements that are to stand in front.
    for (MCPhysReg Difference : upTo(0, T.DiffLists + Offset))
      List.push_back(Value += Difference);
    return List;
  }

  static std::optional<unsigned> lookUp(ArrayRef<DwarfVORNRegPair> Pairs, unsigned From) {
    // A linear search, so the pairs need no order; of several with the same `From`, the first
    // wins.
    const auto Found = std::ranges::find(Pairs, From, &DwarfVORNRegPair::From);
    return Found == Pairs.end() ? std::nullopt : std::optional(Found->To);
  }

  Tables T{};
  ArrayRef<DwarfVORNRegPair> FromDwarf[2];
  ArrayRef<DwarfVORNRegPair> ToDwarf[2];
};

} // namespace vorn
