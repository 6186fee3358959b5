// A random register file from forest.py: its compiled tables beside a plain model of its storage.

#pragma once

#include "vorn/Target/TargetRegisterInfo.h"

#include <memory>
#include <vector>

struct ModelRegister {
  unsigned Number;
  const char* Name;
  const char* Cells;      ///< The pieces of storage that it consists of, as words.
  const char* AliasCells; ///< Further pieces, which it shares through aliases.
  int DwarfNumbers[2];
  unsigned Encoding;
  unsigned CostPerUse;
};

struct ModelClass {
  const vorn::TargetRegisterClass* Generated;
  const char* Name;
  std::vector<unsigned> Members;
  unsigned SpillBytes;
  bool Allocatable;
};

struct Forest {
  const char* Name;
  /// With DWARF flavour 0 for debugging and flavour 1 for exception handling.
  std::shared_ptr<const vorn::TargetRegisterInfo> Info;
  vorn::ArrayRef<ModelRegister> Registers;
  vorn::ArrayRef<ModelClass> Classes;
  std::vector<unsigned> Saved;
};

inline std::vector<Forest>& getForests() {
  static std::vector<Forest> Forests;
  return Forests;
}

template <typename RegisterInfo>
bool addForest(const char* Name, vorn::ArrayRef<ModelRegister> Registers,
               vorn::ArrayRef<ModelClass> Classes, std::vector<unsigned> Saved) {
  getForests().push_back(
      {Name, std::make_shared<RegisterInfo>(0, 0, 1), Registers, Classes, std::move(Saved)});
  return true;
}
