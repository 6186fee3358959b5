// Writes the X86 decision tables. The text has a block for every opcode of every context, some 30
// MB in all, so the ModRM lists are numbered first and the blocks then go straight to the stream.

#include "Encoding/X86/X86DisassemblerTables.h"

#include "Encoding/X86/X86ModRMTable.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vorn::X86Disassembler {
namespace {

// Turns the filled decision tables into C source text. `layOutModRM` runs first and gives each
// ModRM list its index, which `emit` needs because the decisions refer to lists by index only.
// `emit` then writes the operand sets and specifiers, the context for each combination of
// attributes, the ModRM lists, and last one nested table per opcode map. These names are indexed
// by `OpcodeType` and must keep its order.
constexpr StringRef MapNames[NumOpcodeTypes] = {
    "OneByte", "TwoByte", "ThreeByte38", "ThreeByte3A", "XOP8", "XOP9", "XOPA",
};

// Equal operand sets are written once, and each specifier refers to its set by number. Three
// instructions with the sets A, B and A get the numbers 0, 1 and 0.
void emitInstructionInfo(ArrayRef<InstructionSpecifier> Specifiers, raw_ostream& OS) {
  OS << "static const struct OperandSpecifier x86OperandSets[][" << X86_MAX_OPERANDS << "] = {\n";
  std::map<InstructionSpecifier::OperandSet, unsigned> SetNumbers;
  for (const InstructionSpecifier& Specifier : Specifiers) {
    // The size is taken before the insertion, so the first set gets 0 and the numbers match the
    // positions in the written array.
    const auto [Set, IsNew] = SetNumbers.try_emplace(Specifier.Operands, SetNumbers.size());
    if (!IsNew)
      continue;
    OS << "  { /* " << Set->second << " */\n";
    for (const auto& [Encoding, Type] : Specifier.Operands)
      OS << "    { " << getName(Encoding) << ", " << getName(Type) << " },\n";
    OS << "  },\n";
  }
  OS << "};\n\n";

  OS << "static const struct InstructionSpecifier x86DisassemblerInstrSpecifiers["
     << Specifiers.size() << "] = {\n";
  for (size_t UID = 0; UID != Specifiers.size(); ++UID)
    OS << "  { /* " << UID << " */\n"
       << "    " << SetNumbers[Specifiers[UID].Operands] << ",\n"
       << "    /* " << Specifiers[UID].Name << " */\n"
       << "  },\n";
  OS << "};\n\n";
}

void emitContextTable(raw_ostream& OS) {
  OS << "static const uint8_t x86DisassemblerContexts[" << ATTR_max << "] = {\n";
  // The consumer indexes this table with its attribute bits, so every combination needs an entry,
  // 16384 in all. Entry 9, which is `ATTR_64BIT | ATTR_REXW`, is `IC_64BIT_REXW`.
  for (unsigned Attributes = 0; Attributes != ATTR_max; ++Attributes)
    OS << "  " << getName(getContextOfAttributes(Attributes))
       << (Attributes + 1 == ATTR_max ? ' ' : ',') << " /* " << Attributes << " */\n";
  OS << "};\n\n";
}

void emitModRMDecision(ModRMTable::Reference Decision, raw_ostream& OS) {
  // Index 0 is the single zero at the start of `modRMTable`, which stands for no instruction.
  if (Decision.Index == 0)
    OS << R"(    { /* ModRMDecision */
     MODRM_ONEENTRY,
     0 /* EmptyTable */
    })";
  else
    OS << "    { /* struct ModRMDecision */\n"
       << "     " << Decision.Type->Name << ",\n"
       << "     " << Decision.Index << " /* Table" << Decision.Index << " */\n"
       << "    }";
}

void emitOpcodeDecision(const OpcodeDecision& Decision, const ModRMTable& Lists, raw_ostream& OS) {
  OS << "  { /* struct OpcodeDecision */\n   {\n";
  // The counter is wider than the opcode: a `uint8_t` could never exceed 255, and the loop would
  // not end.
  for (unsigned Opcode = 0; Opcode <= UINT8_MAX; ++Opcode) {
    OS << "    /* 0x" << format_hex_no_prefix(Opcode, 2) << " */\n";
    // An opcode without an entry gets a default `Reference`, so all 256 positions are written and
    // the consumer can index by opcode.
    const auto Used = Decision.find(Opcode);
    emitModRMDecision(Used == Decision.end() ? ModRMTable::Reference() : Lists.find(Used->second),
                      OS);
    OS << (Opcode == UINT8_MAX ? "\n" : ",\n");
  }
  OS << "   }\n  }\n";
}

/// `EmptyText` is the text of an opcode decision without instructions.
void emitContextDecision(const ContextDecision& Decision, StringRef MapName,
                         const ModRMTable& Lists, StringRef EmptyText, raw_ostream& OS) {
  OS << "static const struct ContextDecision x86Disassembler" << MapName << "Opcodes = {\n"
     << " { /* opcodeDecisions */\n";
  ListSeparator Comma;
  for (unsigned Context = 0; Context != IC_max; ++Context) {
    OS << Comma << "  /* " << getName(InstructionContext(Context)) << " */\n";
    if (Decision[Context].empty())
      OS << EmptyText;
    else
      emitOpcodeDecision(Decision[Context], Lists, OS);
  }
  OS << " }\n};\n";
}

} // namespace

void ModRMTable::emit(ArrayRef<InstructionSpecifier> Specifiers, raw_ostream& OS) const {
  OS << "static const InstrUID modRMTable[] = {\n/* EmptyTable */\n  0x0,\n";
  for (const IndexMap::value_type* List : Lists) {
    OS << "/* Table" << List->second << " */\n";
    for (const InstrUID UID : List->first)
      (OS << "  0x").write_hex(UID) << ", /* " << Specifiers[UID].Name << " */\n";
  }
  // Each entry above ends in a comma, so this last zero closes the array without one.
  OS << "  0x0\n};\n\n";
}

ModRMTable DisassemblerTables::layOutModRM(ArrayRef<SMLoc> Loc) const {
  ModRMTable Lists;
  for (const ContextDecision& Contexts : Tables)
    for (const OpcodeDecision& Opcodes : Contexts)
      for (const auto& [Opcode, Decision] : Opcodes)
        Lists.add(Decision);
  // Checked before any text is written. 65535 entries pass, 65536 do not.
  if (Lists.size() > UINT16_MAX)
    PrintFatalError(Loc, "modRMTable is too large (at most 65535 entries)");
  return Lists;
}

void DisassemblerTables::emit(const ModRMTable& Lists, raw_ostream& OS) const {
  emitInstructionInfo(Specifiers, OS);
  emitContextTable(OS);
  Lists.emit(Specifiers, OS);
  // Most contexts have no instruction in a map, and their 256 empty entries are most of the text:
  // it is made once.
  std::string EmptyText;
  raw_string_ostream EmptyOS(EmptyText);
  // An empty decision looks up no list, so this text is the same for every map and context.
  emitOpcodeDecision(OpcodeDecision(), Lists, EmptyOS);
  for (unsigned Type = 0; Type != NumOpcodeTypes; ++Type)
    emitContextDecision(Tables[Type], MapNames[Type], Lists, EmptyText, OS);
  OS << "\n\n";
}

} // namespace vorn::X86Disassembler
