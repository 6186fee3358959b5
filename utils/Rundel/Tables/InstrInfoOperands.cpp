// The sections of the instruction information that give operands names and types.

#include "Tables/InstrInfoEmitter.h"

#include "EmitterSupport.h"
#include "Target/RepeatedField.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <map>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here.
const RepeatedField UseNamedOperandTable("UseNamedOperandTable");
} // namespace Fields
} // namespace

// Walks the instructions by opcode, so the numbering is the same for the same input. Instructions
// whose operands sit at the same positions end up under one layout and later share one row of the
// lookup table.
NamedOperandTable::NamedOperandTable(const CodeGenTarget& Target) {
  NameScope Scope;
  Scope.reserve("OPERAND_LAST", "the end of the operand names");
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum()) {
    // Operand names of an instruction without the flag are neither checked nor numbered, and the
    // lookup answers -1 for it.
    if (!Fields::UseNamedOperandTable.getBit(Inst->TheDef))
      continue;
    Layout Operands;
    for (const CGIOperandList::OperandInfo& Op : Inst->Operands) {
      checkCppIdentifier(Op.Name, Inst->TheDef, "operand name");
      // The size is read before the insertion, so numbers run from 0 without gaps. If one
      // instruction names dst and src and the next src and imm, they get 0, 1 and 2, and src keeps
      // 1.
      const auto [Entry, IsNew] = NameNumbers.try_emplace(Op.Name, NameNumbers.size());
      // The scope holds just the reserved end marker. Other names are not added to it, because
      // instructions may share an operand name.
      if (IsNew && Scope.contains(Op.Name))
        Scope.declare(Op.Name, Inst->TheDef, "operand name '" + Op.Name + "'");
      Operands[Entry->second] = Op.FirstMIOperand;
    }
    InstructionsByLayout[Operands].push_back(Inst->TheDef);
  }
}

namespace {

void openNamespaces(StringRef Namespace, raw_ostream& OS) {
  OS << "namespace vorn {\nnamespace " << Namespace << " {\n";
}

void closeNamespaces(StringRef Namespace, raw_ostream& OS) {
  OS << "} // end namespace " << Namespace << "\n} // end namespace vorn\n";
}

void emitOperandNameEnum(const NamedOperandTable& Table, StringRef Namespace, raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_INSTRINFO_OPERAND_ENUM",
                               {.Closing = "#endif //GET_INSTRINFO_OPERAND_ENUM\n\n"});
  openNamespaces(Namespace, OS);
  OS << "namespace OpName {\nenum {\n";
  // The map is walked by name, not by number, so each enumerator needs its value written out.
  for (const auto& [Name, Number] : Table.NameNumbers)
    OS << "  " << Name << " = " << Number << ",\n";
  OS << "OPERAND_LAST\n};\n} // end namespace OpName\n";
  closeNamespaces(Namespace, OS);
}

void emitLookupBody(const NamedOperandTable& Table, StringRef Namespace, raw_ostream& OS) {
  // Without names the table would have zero columns, which C++ does not allow for an array.
  if (Table.NameNumbers.empty()) {
    OS << "  return -1;\n";
    return;
  }

  OS << "  static const int16_t OperandMap [][" << Table.NameNumbers.size() << "] = {\n";
  for (const auto& [Operands, Instructions] : Table.InstructionsByLayout) {
    // Names that the layout lacks stay -1. With three names and a layout of 0 to 0 and 2 to 3, the
    // row is 0, -1, 3.
    std::vector<int> Row(Table.NameNumbers.size(), -1);
    for (const auto& [NameNumber, Position] : Operands)
      Row[NameNumber] = Position;
    OS << '{';
    for (const int Position : Row)
      OS << Position << ", ";
    OS << "},\n";
  }
  OS << "};\n";

  OS << "  switch(Opcode) {\n";
  unsigned RowNumber = 0;
  // This must visit the layouts in the same order as the loop that wrote the rows, since RowNumber
  // is only counted along. The cases of one layout fall through to a single return.
  for (const auto& [Operands, Instructions] : Table.InstructionsByLayout) {
    for (const Record* Def : Instructions)
      OS << "  case " << Namespace << "::" << Def->getName() << ":\n";
    OS << "    return OperandMap[" << RowNumber++ << "][NamedIdx];\n";
  }
  OS << "    default: return -1;\n  }\n";
}

void emitOperandLookup(const NamedOperandTable& Table, StringRef Namespace, raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_INSTRINFO_NAMED_OPS",
                               {.Closing = "#endif //GET_INSTRINFO_NAMED_OPS\n\n"});
  openNamespaces(Namespace, OS);
  OS << "VORN_READONLY\nint16_t getNamedOperandIdx(uint16_t Opcode, uint16_t NamedIdx) {\n";
  emitLookupBody(Table, Namespace, OS);
  OS << "}\n";
  closeNamespaces(Namespace, OS);
}

} // namespace

// Both sections must come from the same table, because the enumerators are the column indices of
// the lookup.
void InstrInfoEmitter::emitNamedOperands(const NamedOperandTable& Table, raw_ostream& OS) const {
  emitOperandNameEnum(Table, Namespace, OS);
  emitOperandLookup(Table, Namespace, OS);
}

void InstrInfoEmitter::checkOperandTypes() const {
  NameScope Scope;
  Scope.reserve("OPERAND_TYPE_LIST_END", "the end of the operand types");
  for (const Record* Operand : Records.getAllDerivedDefinitions("Operand")) {
    // Anonymous operands get no enumerator in emitOperandTypes, so their names need no check.
    if (Operand->isAnonymous())
      continue;
    checkCppIdentifier(Operand->getName(), Operand, "operand type");
    // Records have names of their own, so only the end can meet them.
    if (Scope.contains(Operand->getName()))
      Scope.declare(Operand->getName(), Operand, "operand type '" + Operand->getName() + "'");
  }
}

void InstrInfoEmitter::emitOperandTypes(raw_ostream& OS) const {
  const std::vector<Record*>& Operands = Records.getAllDerivedDefinitions("Operand");
  const GuardedSection Section(OS, "GET_INSTRINFO_OPERAND_TYPES_ENUM");
  openNamespaces(Namespace, OS);
  OS << "namespace OpTypes {\nenum OperandType {\n";
  // The value is the position among all operand records, anonymous ones included. For A, an
  // anonymous record and B, the output is A = 0 and B = 2.
  for (size_t I = 0; I != Operands.size(); ++I)
    if (!Operands[I]->isAnonymous())
      OS << "  " << Operands[I]->getName() << " = " << I << ",\n";
  // The end marker follows the last named type, so it is 3 in that case, and 0 if no type is
  // named.
  OS << "  OPERAND_TYPE_LIST_END\n};\n} // end namespace OpTypes\n";
  closeNamespaces(Namespace, OS);
}

} // namespace vorn
