// Sorts the instructions into tables by namespace and size, and writes the file around the tables.

#include "Encoding/FixedLenDecoderEmitter.h"

#include "Encoding/DecoderFunctions.h"
#include "Encoding/DecoderTable.h"
#include "Encoding/FilterChooser.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/FormattedStream.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

/// Builds every table, and then writes them one by one and the functions for the texts that they
/// refer to.
class FixedLenDecoderEmitter {
public:
  FixedLenDecoderEmitter(CodeGenTarget& Target, const DecoderSyntax& Syntax)
      : Target(Target), Info(Target.getTargetRecord(), Syntax) {}

  void run(raw_ostream& OS);

private:
  /// The instructions of one table, by decoder namespace and width in bits.
  using GroupMap = std::map<std::pair<StringRef, uint64_t>, std::vector<DecodableInst>>;

  /// The byte code of one table, with the namespace and width that name it.
  struct NamedTable {
    StringRef Namespace;
    uint64_t BitWidth;
    DecoderTable Table;
  };

  GroupMap groupInstructions() const;
  static NameScope checkTableNames(const GroupMap& Groups);
  void checkDecoderMethods(NameScope& TableNames) const;
  NamedTable buildTable(GroupMap::value_type& Group);
  void emitTable(const NamedTable& Table, raw_ostream& OS) const;

  CodeGenTarget& Target;
  DecoderTableInfo Info;
};

void FixedLenDecoderEmitter::run(raw_ostream& OS) {
  // Every table is built, and refused if it must be, before the first byte.
  Target.reverseBitsForLittleEndianEncoding();
  GroupMap Groups = groupInstructions();
  NameScope TableNames = checkTableNames(Groups);
  std::vector<NamedTable> Tables;
  for (GroupMap::value_type& Group : Groups)
    Tables.push_back(buildTable(Group));
  checkDecoderMethods(TableNames);

  OS << R"(#include "vorn/MC/MCInst.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/DataTypes.h"
#include "vorn/Support/LEB128.h"
#include "vorn/Support/raw_ostream.h"
#include <assert.h>

namespace vorn {

)";
  emitFieldFromInstruction(OS);
  for (const NamedTable& Table : Tables)
    emitTable(Table, OS);

  emitCheckDecoderPredicate(Info.Predicates.getTexts(), OS);
  emitDecodeToMCInst(Info.Decoders.getTexts(), OS);
  emitDecodeInstruction(OS);
  OS << "\n} // End vorn namespace\n";
}

FixedLenDecoderEmitter::GroupMap FixedLenDecoderEmitter::groupInstructions() const {
  GroupMap Groups;
  const std::vector<const CodeGenInstruction*>& Instructions = Target.getInstrsByEnum();
  for (unsigned Opcode = 0; Opcode != Instructions.size(); ++Opcode) {
    const CodeGenInstruction& Inst = *Instructions[Opcode];
    const Record* Def = Inst.TheDef;
    // No "Inst" is anywhere near as wide as the cap, so a negative size is refused like a huge one.
    const uint64_t Size = std::min<uint64_t>(Def->getValueAsInt("Size"), UINT32_MAX);
    if (Inst.isTargetIndependent() || Inst.isPseudo || Def->getValueAsBit("isAsmParserOnly") ||
        Inst.isCodeGenOnly)
      continue;
    const StringRef Namespace = Def->getValueAsString("DecoderNamespace");
    if (Size == 0)
      continue;
    // The namespace names the table of its instructions.
    if (!isCppIdentifier("DecoderTable" + Namespace.str()))
      PrintFatalError(Def, "decoder namespace '" + Namespace + "' is not a valid C++ identifier");
    if (std::optional<OperandInfoList> Operands = populateInstruction(Target, Inst))
      Groups[{Namespace, Size * 8}].push_back({Def, Opcode, std::move(*Operands), {}});
  }
  return Groups;
}

/// A namespace that ends in digits meets another one with a width: "Nx4" at 8 bits and "Nx" at 48
/// both name DecoderTableNx48. The consumer calls the tables by name, so they are refused, at the
/// first instruction of the later table.
NameScope FixedLenDecoderEmitter::checkTableNames(const GroupMap& Groups) {
  NameScope Tables;
  for (const auto& [Key, Instructions] : Groups) {
    const auto& [Namespace, BitWidth] = Key;
    Tables.declare("DecoderTable" + Namespace.str() + std::to_string(BitWidth),
                   Instructions.front().TheDef,
                   "namespace '" + Namespace + "' at width " + Twine(BitWidth));
  }
  return Tables;
}

/// The consumer declares each decoder method beside the tables, and a method may overload another
/// function but cannot share its name with an array: refused at the instruction that calls it.
/// A method is called once for each operand that it decodes, so only one that meets a table is
/// entered, which ends the run naming that table.
void FixedLenDecoderEmitter::checkDecoderMethods(NameScope& TableNames) const {
  for (const DecodableInst* Inst : Info.Decoded)
    for (const OperandInfo& Operand : Inst->Operands)
      if (Operand.Decoder.starts_with("DecoderTable") && TableNames.contains(Operand.Decoder))
        TableNames.declare(Operand.Decoder, Inst->TheDef,
                           "the decoder method of instruction '" + Inst->TheDef->getName() + "'");
}

FixedLenDecoderEmitter::NamedTable FixedLenDecoderEmitter::buildTable(GroupMap::value_type& Group) {
  const auto& [Namespace, BitWidth] = Group.first;
  const bool IsReversed = Target.getInstructionSet()->getValueAsBit("isLittleEndianEncoding");
  DecodableList Instructions;
  for (DecodableInst& Inst : Group.second) {
    if (IsReversed)
      Inst.ReversedWidth = Inst.TheDef->getValueAsBitsInit("Inst")->getNumBits();
    Inst.Bits = insnWithID(Inst, BitWidth);
    Instructions.push_back(&Inst);
  }
  const FilterChooser Root(Instructions, insn_t(BitWidth, BIT_UNTESTED), nullptr);
  return {Namespace, BitWidth, Info.buildTable(Root)};
}

void FixedLenDecoderEmitter::emitTable(const NamedTable& Table, raw_ostream& OS) const {
  formatted_raw_ostream Columns(OS);
  Columns << "static const uint8_t DecoderTable" << Table.Namespace << Table.BitWidth << "[] = {\n";
  emitDecoderTable(Table.Table, Target.getInstrsByEnum(), Columns);
  Columns << "  0\n};\n\n";
}

} // namespace

void EmitFixedLenDecoder(CodeGenTarget& Target, raw_ostream& OS, const DecoderSyntax& Syntax) {
  FixedLenDecoderEmitter(Target, Syntax).run(OS);
}

} // namespace vorn
