// Appends and patches the entries of a decoder table, and reads a finished table back to write it.

#include "Encoding/DecoderTable.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/ErrorHandling.h"

#include <cassert>
#include <utility>

namespace vorn {
namespace {

constexpr unsigned SkipSize = 2;
constexpr unsigned NumberBitsPerByte = 7;
constexpr uint8_t MoreBytes = 0x80; ///< Set in all bytes of a number but the last.

/// Reads a table and writes each byte behind a comma as it goes.
class TablePrinter {
public:
  TablePrinter(const DecoderTable& Table, ArrayRef<const CodeGenInstruction*> Instructions,
               formatted_raw_ostream& OS)
      : Table(Table), Instructions(Instructions), OS(OS) {}

  void run() {
    constexpr unsigned EntryColumn = 12;
    while (Position != Table.size()) {
      OS << "/* " << Position << " */";
      OS.PadToColumn(EntryColumn) << "  MCD::";
      printEntry(static_cast<DecoderOpcode>(Table[Position++]));
      OS << '\n';
    }
  }

private:
  void printEntry(DecoderOpcode Opcode);
  void printExtractField();
  void printDecode(bool IsTentative);
  void printMask();
  void printTestEnd();

  unsigned copyByte() {
    OS << ", " << unsigned{Table[Position]};
    return Table[Position++];
  }

  uint64_t copyNumber() {
    uint64_t Value = 0;
    for (unsigned Shift = 0;; Shift += NumberBitsPerByte) {
      const uint64_t Byte = copyByte();
      Value |= (Byte % MoreBytes) << Shift;
      if (!(Byte & MoreBytes))
        return Value;
    }
  }

  /// Returns where the skip leads.
  size_t copySkip() {
    const unsigned Low = copyByte();
    const unsigned High = copyByte();
    return Position + (High << 8 | Low);
  }

  const DecoderTable& Table;
  ArrayRef<const CodeGenInstruction*> Instructions;
  formatted_raw_ostream& OS;
  size_t Position = 0;
};

void TablePrinter::printEntry(DecoderOpcode Opcode) {
  switch (Opcode) {
    case OPC_ExtractField:
      return printExtractField();
    case OPC_FilterValue:
      OS << "OPC_FilterValue";
      return printTestEnd();
    case OPC_CheckField:
      OS << "OPC_CheckField";
      copyByte();
      copyByte();
      return printTestEnd();
    case OPC_CheckPredicate:
      OS << "OPC_CheckPredicate";
      return printTestEnd();
    case OPC_Decode:
    case OPC_TryDecode:
      return printDecode(Opcode == OPC_TryDecode);
    case OPC_SoftFail:
      OS << "OPC_SoftFail";
      printMask();
      printMask();
      OS << ',';
      return;
    case OPC_Fail:
      OS << "OPC_Fail,";
      return;
  }
  vorn_unreachable("invalid decode table opcode");
}

void TablePrinter::printExtractField() {
  OS << "OPC_ExtractField";
  const unsigned Start = copyByte();
  const unsigned Length = copyByte();
  OS << ",  // Inst{";
  if (Length > 1)
    OS << Start + Length - 1 << '-';
  OS << Start << "} ...";
}

void TablePrinter::printDecode(bool IsTentative) {
  OS << (IsTentative ? "OPC_TryDecode" : "OPC_Decode");
  const Record* Def = Instructions[copyNumber()]->TheDef;
  copyNumber();
  const size_t Destination = IsTentative ? copySkip() : 0;
  OS << ", // Opcode: " << Def->getName();
  if (IsTentative)
    OS << ", skip to: " << Destination;
}

void TablePrinter::printMask() {
  if (const uint64_t Mask = copyNumber(); Mask >= MoreBytes)
    OS << " /* 0x" << Twine::hex(Mask) << " */";
}

/// All tests end in a number and a skip.
void TablePrinter::printTestEnd() {
  copyNumber();
  const size_t Destination = copySkip();
  OS << ", // Skip to: " << Destination;
}

} // namespace

DecoderTable DecoderTableInfo::buildTable(const FilterChooser& Root) {
  openScope();
  Root.emitTableEntries(*this);
  resolveScope();
  assert(FixupStack.empty() && "fixup stack phasing error!");
  addOpcode(OPC_Fail);
  return std::exchange(Table, {});
}

void DecoderTableInfo::addNumber(uint64_t Value) {
  for (; Value >= MoreBytes; Value >>= NumberBitsPerByte)
    Table.push_back(static_cast<uint8_t>(Value) | MoreBytes);
  Table.push_back(Value);
}

void DecoderTableInfo::addRun(BitRun Run, const Record* Def) {
  checkFitsDecoderTable(Run, Def);
  Table.push_back(Run.StartBit);
  Table.push_back(Run.NumBits);
}

unsigned DecoderTableInfo::addSkip() {
  Table.resize(Table.size() + SkipSize);
  return Table.size() - SkipSize;
}

void DecoderTableInfo::resolveTableFixups(ArrayRef<unsigned> Skips) {
  for (const unsigned Skip : Skips) {
    const size_t Delta = Table.size() - Skip - SkipSize;
    if (Delta > UINT16_MAX)
      PrintFatalError(TargetRec, "disassembler decoding table too large!");
    Table[Skip] = Delta & 0xFF;
    Table[Skip + 1] = Delta >> 8;
  }
}

void DecoderTableInfo::resolveScope() {
  resolveTableFixups(FixupStack.back());
  FixupStack.pop_back();
}

void DecoderTableInfo::mergeScope() {
  assert(FixupStack.size() > 1 && "fixup stack underflow!");
  const FixupList Inner = std::move(FixupStack.back());
  FixupStack.pop_back();
  FixupStack.back().insert(FixupStack.back().end(), Inner.begin(), Inner.end());
}

void reportTooWideForDecoderTable(const Record* Def) {
  PrintFatalError(Def, "instruction is too wide for the decoder table");
}

void checkFitsDecoderTable(BitRun Run, const Record* Def) {
  if (Run.StartBit > UINT8_MAX || Run.NumBits > UINT8_MAX)
    reportTooWideForDecoderTable(Def);
}

void emitDecoderTable(const DecoderTable& Table, ArrayRef<const CodeGenInstruction*> Instructions,
                      formatted_raw_ostream& OS) {
  TablePrinter(Table, Instructions, OS).run();
}

} // namespace vorn
