// Reads the tables of the section GET_INSTRINFO_MC_DESC.

#pragma once

#include "Basics.h"
#include "MCRegisterInfo.h"
#include "MCSubtargetInfo.h"
#include "vorn/MC/MCInst.h"

#include <optional>
#include <string>

namespace vorn {

namespace MCOI {
// The enumerators are bit positions in `Flags`, not masks: `OptionalDef` is bit 2, which is the
// value 4.
enum Flag { LookupPtrRegClass, Predicate, OptionalDef };
enum Constraint { TIED_TO, EARLY_CLOBBER };
enum Type { OPERAND_UNKNOWN, OPERAND_IMMEDIATE, OPERAND_REGISTER, OPERAND_PCREL };
} // namespace MCOI

/// One machine operand.
struct MCOperandInfo {
  bool has(MCOI::Flag F) const { return Flags >> F & 1; }
  bool isEarlyClobber() const { return Constraints >> MCOI::EARLY_CLOBBER & 1; }
  std::optional<unsigned> getTiedOperand() const {
    // The low bits of `Constraints` tell which constraints hold, and the upper 16 hold the index
    // of the tied operand. So 0x00010001 is a tie to operand 1, while 0x00000002 is an early
    // clobber without a tie and gives `nullopt`.
    return Constraints >> MCOI::TIED_TO & 1 ? std::optional(Constraints >> 16) : std::nullopt;
  }

  int16_t RegClass; ///< -1 if it is no register.
  uint8_t Flags;
  uint8_t Type;
  uint32_t Constraints;
};

namespace MCID {
// clang-format off
enum Property {
  // These are bit positions too. `Variadic` is bit 31, so a mask for the 64-bit `Properties` has
  // to be built from an unsigned 64-bit 1: a signed 32-bit one would extend its sign into the
  // upper half.
  Barrier, Bitcast, Branch, Call, CheapAsAMove, Commutable, Compare, Convergent,
  ConvertibleTo3Addr, DelaySlot, ExtraDefRegAllocReq, ExtraSrcRegAllocReq, ExtractSubreg,
  FoldableAsLoad, HasOptionalDef, HasPostISelHook, IndirectBranch, InsertSubreg, MayLoad, MayStore,
  MoveImm, NotDuplicable, Predicable, Pseudo, RegSequence, Rematerializable, Return, Select,
  Terminator, UnmodeledSideEffects, UsesCustomInserter, Variadic,
};
// clang-format on
} // namespace MCID

struct MCInstrDesc {
  bool has(MCID::Property P) const { return Properties >> P & 1; }
  ArrayRef<MCOperandInfo> operands() const { return {Operands, NumOperands}; }
  ArrayRef<MCPhysReg> implicitUses() const { return registers(ImplicitUses); }
  ArrayRef<MCPhysReg> implicitDefs() const { return registers(ImplicitDefs); }

  // `Info` is set even if the answer is no, so only the returned value counts. A predicate in
  // `IsDeprecated` takes precedence over the feature, and -1 has to be ruled out before it can
  // index the feature bits.
  bool getDeprecatedInfo(const MCInst& Inst, const MCSubtargetInfo& STI, std::string& Info) const {
    Info = "deprecated";
    return IsDeprecated ? IsDeprecated(Inst)
                        : DeprecatingFeature != -1 && STI.getFeatureBits()[DeprecatingFeature];
  }

  uint16_t Opcode;
  uint16_t NumOperands;
  uint8_t NumDefs;
  uint8_t Size;
  uint16_t SchedClass;
  uint64_t Properties;
  uint64_t TSFlags;
  const MCPhysReg* ImplicitUses;
  const MCPhysReg* ImplicitDefs;
  const MCOperandInfo* Operands;
  int64_t DeprecatingFeature; ///< -1 for none.
  bool (*IsDeprecated)(const MCInst&);

private:
  static ArrayRef<MCPhysReg> registers(const MCPhysReg* List) {
    // A null pointer stands for an empty list and must not reach `upTo`, which reads until it
    // finds a 0.
    return List ? MCRegisterInfo::upTo(0, List) : ArrayRef<MCPhysReg>();
  }
};

class MCInstrInfo {
public:
  // Has to run before any lookup. The names are kept by pointer, so their tables must outlive this
  // object.
  void InitMCInstrInfo(const MCInstrDesc* Table, const unsigned* Offsets, const char* Text,
                       unsigned NumOpcodes) {
    Descriptors = {Table, NumOpcodes};
    NameOffsets = Offsets;
    Names = Text;
  }

  unsigned getNumOpcodes() const { return Descriptors.size(); }
  const MCInstrDesc& get(unsigned Opcode) const { return Descriptors[Opcode]; }
  // All names share one block of text, each ended by a NUL. With "ADD\0SUB\0", the offset 4 gives
  // "SUB".
  StringRef getName(unsigned Opcode) const { return Names + NameOffsets[Opcode]; }

private:
  ArrayRef<MCInstrDesc> Descriptors;
  const unsigned* NameOffsets = nullptr;
  const char* Names = nullptr;
};

/// The base of the class in the section GET_INSTRINFO_HEADER.
struct TargetInstrInfo : MCInstrInfo {
  // Sets only the three opcodes; the descriptors stay empty until `InitMCInstrInfo` is called.
  TargetInstrInfo(int FrameSetup, int FrameDestroy, int CatchReturn)
      : FrameSetup(FrameSetup), FrameDestroy(FrameDestroy), CatchReturn(CatchReturn) {}
  virtual ~TargetInstrInfo() = default;

  int FrameSetup, FrameDestroy, CatchReturn;
};

} // namespace vorn
