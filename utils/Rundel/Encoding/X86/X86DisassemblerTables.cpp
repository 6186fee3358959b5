// Fills the X86 decision tables, and settles which instruction keeps a slot that several claim.

#include "Encoding/X86/X86DisassemblerTables.h"

#include "vorn/ADT/Twine.h"

#include <algorithm>

namespace vorn::X86Disassembler {
namespace {

// Claims slots for instructions and settles who stays when a slot is taken. An instruction's
// specifier must be filled in first, because its context and name are read from there. The
// occupant stays if its context has the higher rank, say 8 against 3; otherwise the newcomer
// replaces it. Between different contexts of equal rank the later entry therefore wins, while a
// clash within one context is also recorded as a conflict.
bool keepsSlot(const InstructionSpecifier& Old, const InstructionSpecifier& New) {
  // The no-op is the exchange of the accumulator with itself.
  static constexpr StringRef Exchanges[] = {"XCHG16ar", "XCHG32ar", "XCHG32ar64", "XCHG64ar"};
  if (Old.Name == "NOOP" && std::ranges::count(Exchanges, New.Name))
    return true;
  return outranks(Old.Context, New.Context);
}

} // namespace

InstructionSpecifier& DisassemblerTables::getSpecifier(InstrUID UID) {
  if (UID >= Specifiers.size())
    Specifiers.resize(UID + 1);
  return Specifiers[UID];
}

void DisassemblerTables::setTableFields(OpcodeType Type, uint8_t Opcode, const ModRMFilter& Filter,
                                        InstrUID UID, const ContextLimits& Limits) {
  // Indexing by opcode creates a missing decision with all slots 0, which means no instruction.
  for (const InstructionContext Context : getInheritingContexts(Specifiers[UID].Context, Limits))
    setTableFields(Tables[Type][Context][Opcode], Filter, UID, Opcode);
}

void DisassemblerTables::setTableFields(ModRMDecision& Decision, const ModRMFilter& Filter,
                                        InstrUID UID, uint8_t Opcode) {
  const InstructionSpecifier& New = Specifiers[UID];
  for (unsigned ModRM = 0; ModRM != Decision.size(); ++ModRM) {
    InstrUID& Slot = Decision[ModRM];
    // Skipping its own slots keeps an instruction that is entered twice from conflicting with
    // itself.
    if (Slot == UID || !Filter.accepts(ModRM))
      continue;
    const InstructionSpecifier& Old = Specifiers[Slot];
    if (Slot != 0 && keepsSlot(Old, New))
      continue;
    if (Slot != 0 && Old.Context == New.Context) {
      errs() << ("Error: Primary decode conflict: " + New.Name + " would overwrite " + Old.Name +
                 "\nModRM   " + Twine(ModRM) + "\nOpcode  " + Twine(Opcode) + "\nContext " +
                 getName(New.Context) + "\n")
                    .str();
      HasConflicts = true;
    }
    Slot = UID;
  }
}

} // namespace vorn::X86Disassembler
