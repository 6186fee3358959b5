// The ModRM lists of the X86 decision tables: each decision is stored as the shortest list that
// holds it, and equal lists are stored once.

#pragma once

#include "Encoding/X86/X86DisassemblerTables.h"
#include "vorn/ADT/DenseMap.h"

#include <algorithm>
#include <map>
#include <vector>

namespace vorn::X86Disassembler {

/// A way to store a decision in fewer than 256 entries, by leaving out what does not vary.
struct DecisionType {
  StringRef Name;
  uint8_t MemoryBits;   ///< The bits that tell the memory forms apart.
  uint8_t RegisterBits; ///< The same for the register forms.

  /// The ModRM byte whose entry stands for `ModRM`.
  unsigned getRepresentative(unsigned ModRM) const {
    return ModRM & (ModRM < FirstRegisterModRM ? MemoryBits : RegisterBits);
  }

  bool canStore(const ModRMDecision& Decision) const {
    for (unsigned ModRM = 0; ModRM != Decision.size(); ++ModRM)
      if (Decision[ModRM] != Decision[getRepresentative(ModRM)])
        return false;
    return true;
  }

  std::vector<InstrUID> getList(const ModRMDecision& Decision) const {
    std::vector<InstrUID> List;
    for (unsigned ModRM = 0; ModRM != Decision.size(); ++ModRM)
      if (getRepresentative(ModRM) == ModRM)
        List.push_back(Decision[ModRM]);
    return List;
  }
};

/// Shortest first.
inline constexpr DecisionType DecisionTypes[] = {
    {"MODRM_ONEENTRY", 0x00, 0x00},  {"MODRM_SPLITRM", 0x00, 0xC0}, {"MODRM_SPLITREG", 0x38, 0xF8},
    {"MODRM_SPLITMISC", 0x38, 0xFF}, {"MODRM_FULL", 0xFF, 0xFF},
};

/// The lists of all decisions, each once, in one array. Entry 0 is the list of no instruction.
class ModRMTable {
public:
  struct Reference {
    const DecisionType* Type = nullptr;
    unsigned Index = 0;
  };

  void add(const ModRMDecision& Decision) {
    const DecisionType* Type = std::ranges::find_if(
        DecisionTypes, [&](const DecisionType& Each) { return Each.canStore(Decision); });
    const auto [Entry, IsNew] = Indices.try_emplace(Type->getList(Decision), Length);
    if (IsNew) {
      Lists.push_back(&*Entry);
      Length += Entry->first.size();
    }
    References[&Decision] = {Type, Entry->second};
  }

  size_t size() const { return Length; }
  Reference find(const ModRMDecision& Decision) const { return References.lookup(&Decision); }

  /// Writes the array of all lists, each entry named after its instruction.
  void emit(ArrayRef<InstructionSpecifier> Specifiers, raw_ostream& OS) const;

private:
  using IndexMap = std::map<std::vector<InstrUID>, unsigned>;

  IndexMap Indices = {{{0}, 0}};
  std::vector<const IndexMap::value_type*> Lists; ///< In order of index, without the first.
  DenseMap<const ModRMDecision*, Reference> References;
  unsigned Length = 1;
};

} // namespace vorn::X86Disassembler
