// -gen-emitter: writes the function that turns an instruction into machine code. It starts from a
// table of each opcode's fixed bits and merges the operands in.

#include "Backends.h"

#include "Encoding/InstBits.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/raw_ostream.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

constexpr int MaxInstBits = 64;

bool isEncodable(const CodeGenInstruction& Inst) {
  return !Inst.isTargetIndependent() && !Inst.isPseudo;
}

uint64_t getFixedBits(const Record* Def) {
  const BitsInit* Bits = Def->getValueAsBitsInit("Inst");
  if (Bits->getNumBits() > MaxInstBits)
    PrintFatalError(Def, "Inst of '" + Def->getName() + "' is wider than 64 bits");
  return getFixedOnes(Bits);
}

/// Writes the body of one instruction's case.
class CaseWriter {
public:
  CaseWriter(const CodeGenTarget& Target, const CodeGenInstruction& Inst, raw_ostream& OS)
      : Def(Inst.TheDef),
        Operands(Inst.Operands),
        Bits(Def->getValueAsBitsInit("Inst")),
        References(Bits->getBits()),
        Positional(Operands, Target.getInstructionSet()),
        OS(OS) {}

  void run();

private:
  void AddCodeToMergeInOperand(StringRef VarName);
  std::optional<unsigned> findMachineOperand(StringRef VarName);
  void emitOperandValue(StringRef VarName, unsigned Flat);
  int emitRun(StringRef VarName, const StringInit* Var, int TopBit);

  const Record* Def;
  const CGIOperandList& Operands;
  const BitsInit* Bits;
  BitReferences References;
  PositionalOperands Positional;
  raw_ostream& OS;
};

void CaseWriter::run() {
  for (const RecordVal& Field : Def->getValues())
    if (isOperandField(Field))
      AddCodeToMergeInOperand(Field.getName());

  const std::string& PostEncoder = Def->getValueAsString("PostEncoderMethod");
  if (!PostEncoder.empty())
    OS << "      Value = " << PostEncoder << "(MI, Value, STI);\n";
}

void CaseWriter::AddCodeToMergeInOperand(StringRef VarName) {
  const StringInit* Var = References.find(VarName);
  if (!Var)
    return;
  int Bit = static_cast<int>(Bits->getNumBits()) - 1;
  while (References.getFieldBit(Var, Bit) < 0)
    --Bit;

  const std::optional<unsigned> Flat = findMachineOperand(VarName);
  if (!Flat) {
    errs() << "Too few operands in record " << Def->getName() << " (no match for variable "
           << VarName << "):\n"
           << *Def << '\n';
    return;
  }
  emitOperandValue(VarName, *Flat);
  while (Bit >= 0)
    Bit -= References.getFieldBit(Var, Bit) < 0 ? 1 : emitRun(VarName, Var, Bit);
}

std::optional<unsigned> CaseWriter::findMachineOperand(StringRef VarName) {
  unsigned Index = 0;
  if (!Operands.hasOperandNamed(VarName, Index))
    return Positional.next();
  const unsigned Flat = Operands[Index].FirstMIOperand;
  if (Operands.isFlatOperandNotEmitted(Flat))
    PrintFatalError(Def, "operand '" + VarName + "' is used in Inst but listed in DisableEncoding");
  return Flat;
}

void CaseWriter::emitOperandValue(StringRef VarName, unsigned Flat) {
  const auto [Index, SubIndex] = Operands.getSubOperandNumber(Flat);
  const std::string& Encoder = Operands[Index].EncoderMethod;
  // A custom encoder has computed all sub-operands at once.
  if (!Encoder.empty() && SubIndex != 0)
    return;

  OS << "      // op: " << VarName << '\n';
  if (Encoder.empty())
    OS << "      op = getMachineOpValue(MI, MI.getOperand(" << Flat << "), Fixups, STI);\n";
  else
    OS << "      op = " << Encoder << "(MI, " << Flat << ", Fixups, STI);\n";
}

/// Merges the consecutive bits of the variable that end at `TopBit`, and returns how many they are.
int CaseWriter::emitRun(StringRef VarName, const StringInit* Var, int TopBit) {
  const int64_t TopVarBit = References.getFieldBit(Var, TopBit);
  if (TopVarBit >= MaxInstBits)
    PrintFatalError(Def,
                    "operand bit " + Twine(TopVarBit) + " of '" + VarName + "' is beyond bit 63");
  int Length = 1;
  while (Length <= TopBit && Length <= TopVarBit &&
         References.getFieldBit(Var, TopBit - Length) == TopVarBit - Length)
    ++Length;

  const uint64_t RunOfOnes = UINT64_MAX >> (MaxInstBits - Length);
  const uint64_t Mask = RunOfOnes << (TopVarBit - Length + 1);
  const int64_t Shift = TopBit - TopVarBit;
  if (Shift == 0)
    OS << "      Value |= op & UINT64_C(" << Mask << ");\n";
  else
    OS << "      Value |= (op & UINT64_C(" << Mask << (Shift > 0 ? ")) << " : ")) >> ")
       << std::abs(Shift) << ";\n";
  return Length;
}

/// Writes `getBinaryCodeForInstr`.
class CodeEmitterGen {
public:
  explicit CodeEmitterGen(RecordKeeper& Records) : Records(Records), Target(Records) {}

  void run(raw_ostream& OS);

private:
  /// The instructions that share each case text.
  using CaseMap = std::map<std::string, std::vector<const CodeGenInstruction*>>;

  /// The fixed bits of each instruction in enumeration order; none for one that is not encoded.
  using FixedBits = std::vector<std::optional<uint64_t>>;

  FixedBits collectFixedBits() const;
  void emitFixedBitsTable(const FixedBits& Table, raw_ostream& OS) const;
  CaseMap collectCases() const;
  static void emitSwitch(const CaseMap& Cases, raw_ostream& OS);

  RecordKeeper& Records;
  CodeGenTarget Target;
};

void CodeEmitterGen::run(raw_ostream& OS) {
  checkCppIdentifierPrefix(Target.getName(), Target.getTargetRecord(), "target");
  Target.reverseBitsForLittleEndianEncoding();
  // Both tables are made, and every instruction checked, before the first byte.
  const FixedBits Table = collectFixedBits();
  const CaseMap Cases = collectCases();
  OS << "uint64_t " << Target.getName() << R"(MCCodeEmitter::getBinaryCodeForInstr(const MCInst &MI,
    SmallVectorImpl<MCFixup> &Fixups,
    const MCSubtargetInfo &STI) const {
)";
  emitFixedBitsTable(Table, OS);
  emitSwitch(Cases, OS);
  OS << "  return Value;\n}\n\n";
}

CodeEmitterGen::FixedBits CodeEmitterGen::collectFixedBits() const {
  FixedBits Table;
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum())
    Table.push_back(isEncodable(*Inst) ? std::optional(getFixedBits(Inst->TheDef)) : std::nullopt);
  return Table;
}

void CodeEmitterGen::emitFixedBitsTable(const FixedBits& Table, raw_ostream& OS) const {
  OS << "  static const uint64_t InstBits[] = {\n";
  const std::vector<const CodeGenInstruction*>& Instructions = Target.getInstrsByEnum();
  for (size_t I = 0; I != Table.size(); ++I) {
    if (!Table[I]) {
      OS << "    UINT64_C(0),\n";
      continue;
    }
    OS << "    UINT64_C(" << *Table[I] << "),\t// " << Instructions[I]->TheDef->getName() << '\n';
  }
  OS << "    UINT64_C(0)\n  };\n";
}

CodeEmitterGen::CaseMap CodeEmitterGen::collectCases() const {
  CaseMap Cases;
  std::string Text;
  // A case is written in many small pieces, which a buffer gathers before they reach the text.
  raw_string_ostream TextOS(Text);
  TextOS.SetBufferSize(1024);
  for (const Record* Def : Records.getAllDerivedDefinitions("Instruction")) {
    const CodeGenInstruction& Inst = Target.getInstruction(Def);
    if (!isEncodable(Inst))
      continue;
    checkCppNamespace(Inst.Namespace, Def, "namespace");
    CaseWriter(Target, Inst, TextOS).run();
    Cases[TextOS.str()].push_back(&Inst);
    Text.clear();
  }
  return Cases;
}

void CodeEmitterGen::emitSwitch(const CaseMap& Cases, raw_ostream& OS) {
  OS << R"(  const unsigned opcode = MI.getOpcode();
  uint64_t Value = InstBits[opcode];
  uint64_t op = 0;
  (void)op;  // suppress warning
  switch (opcode) {
)";
  for (const auto& [Text, Insts] : Cases) {
    ListSeparator NewLine("\n");
    for (const CodeGenInstruction* Inst : Insts)
      OS << NewLine << "    case " << Inst->getOpcodeName() << ':';
    OS << " {\n" << Text << "      break;\n    }\n";
  }
  OS << R"(  default:
    std::string msg;
    raw_string_ostream Msg(msg);
    Msg << "Not supported instr: " << MI;
    report_fatal_error(Msg.str());
  }
)";
}

} // namespace

void EmitCodeEmitter(RecordKeeper& Records, raw_ostream& OS) {
  emitSourceFileHeader("Machine Code Emitter", OS);
  CodeEmitterGen(Records).run(OS);
}

} // namespace vorn
