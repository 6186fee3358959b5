// Writes the X86 decision tables. The text has a block for every opcode of every context, some 30
// MB in all, so the ModRM lists are numbered first and the blocks then go straight to the stream.

#include "Encoding/X86/X86DisassemblerTables.h"

#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <map>
#include <vector>

namespace vorn::X86Disassembler {
namespace {

constexpr StringRef MapNames[NumOpcodeTypes] = {
    "OneByte", "TwoByte", "ThreeByte38", "ThreeByte3A", "XOP8", "XOP9", "XOPA",
};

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
constexpr DecisionType DecisionTypes[] = {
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

  void emit(ArrayRef<InstructionSpecifier> Specifiers, raw_ostream& OS) const {
    OS << "static const InstrUID modRMTable[] = {\n/* EmptyTable */\n  0x0,\n";
    for (const IndexMap::value_type* List : Lists) {
      OS << "/* Table" << List->second << " */\n";
      for (const InstrUID UID : List->first)
        OS << "  0x" << Twine::hex(UID) << ", /* " << Specifiers[UID].Name << " */\n";
    }
    OS << "  0x0\n};\n\n";
  }

private:
  using IndexMap = std::map<std::vector<InstrUID>, unsigned>;

  IndexMap Indices = {{{0}, 0}};
  std::vector<const IndexMap::value_type*> Lists; ///< In order of index, without the first.
  DenseMap<const ModRMDecision*, Reference> References;
  unsigned Length = 1;
};

void emitInstructionInfo(ArrayRef<InstructionSpecifier> Specifiers, raw_ostream& OS) {
  OS << "static const struct OperandSpecifier x86OperandSets[][" << X86_MAX_OPERANDS << "] = {\n";
  std::map<InstructionSpecifier::OperandSet, unsigned> SetNumbers;
  for (const InstructionSpecifier& Specifier : Specifiers) {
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
  for (unsigned Attributes = 0; Attributes != ATTR_max; ++Attributes)
    OS << "  " << getName(getContextOfAttributes(Attributes))
       << (Attributes + 1 == ATTR_max ? ' ' : ',') << " /* " << Attributes << " */\n";
  OS << "};\n\n";
}

void emitModRMDecision(ModRMTable::Reference Decision, raw_ostream& OS) {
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
  for (unsigned Opcode = 0; Opcode <= UINT8_MAX; ++Opcode) {
    OS << "    /* 0x" << format_hex_no_prefix(Opcode, 2) << " */\n";
    const auto Used = Decision.find(Opcode);
    emitModRMDecision(Used == Decision.end() ? ModRMTable::Reference() : Lists.find(Used->second),
                      OS);
    OS << (Opcode == UINT8_MAX ? "\n" : ",\n");
  }
  OS << "   }\n  }\n";
}

void emitContextDecision(const ContextDecision& Decision, StringRef MapName,
                         const ModRMTable& Lists, raw_ostream& OS) {
  OS << "static const struct ContextDecision x86Disassembler" << MapName << "Opcodes = {\n"
     << " { /* opcodeDecisions */\n";
  ListSeparator Comma;
  for (unsigned Context = 0; Context != IC_max; ++Context) {
    OS << Comma << "  /* " << getName(InstructionContext(Context)) << " */\n";
    emitOpcodeDecision(Decision[Context], Lists, OS);
  }
  OS << " }\n};\n";
}

} // namespace

void DisassemblerTables::emit(ArrayRef<SMLoc> Loc, raw_ostream& OS) const {
  ModRMTable Lists;
  for (const ContextDecision& Contexts : Tables)
    for (const OpcodeDecision& Opcodes : Contexts)
      for (const auto& [Opcode, Decision] : Opcodes)
        Lists.add(Decision);
  if (Lists.size() > UINT16_MAX)
    PrintFatalError(Loc, "modRMTable is too large (at most 65535 entries)");

  emitInstructionInfo(Specifiers, OS);
  emitContextTable(OS);
  Lists.emit(Specifiers, OS);
  for (unsigned Type = 0; Type != NumOpcodeTypes; ++Type)
    emitContextDecision(Tables[Type], MapNames[Type], Lists, OS);
  OS << "\n\n";
}

} // namespace vorn::X86Disassembler
