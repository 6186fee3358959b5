// The lists of registers that the section GET_REGINFO_MC_DESC packs into shared tables, worked
// out and checked before any of the register information is written.

#pragma once

#include "SequenceToOffsetTable.h"
#include "Tables/RegisterInfoEmitter.h"
#include "Target/CodeGenRegisters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

using DiffVec = std::vector<uint16_t>;
using LaneMaskVec = std::vector<unsigned>;
using StringTable = SequenceToOffsetTable<std::string>;

/// The lists to which the descriptor of one register points.
struct RegisterLists {
  RegisterLists(const CodeGenRegBank& Bank, const CodeGenRegister& Reg);

  DiffVec SubRegs;
  SubRegIndexList SubRegIndices; ///< Parallel to `SubRegs`.
  DiffVec SuperRegs;
  unsigned UnitScale;
  DiffVec Units;
  LaneMaskVec UnitLaneMasks; ///< Parallel to `Units`.
};

/// The lists of all registers, packed into shared tables, and their encodings. A lane mask or an
/// encoding that the tables cannot hold is a fatal error at the register.
struct PackedLists {
  explicit PackedLists(const CodeGenRegBank& Bank);

  std::vector<RegisterLists> PerRegister;
  SequenceToOffsetTable<DiffVec> Diffs;
  SequenceToOffsetTable<LaneMaskVec> LaneMasks;
  SubRegIndexTable SubRegIndices;
  StringTable Names;
  std::vector<unsigned> Encodings; ///< By register number minus 1.
};

} // namespace vorn
