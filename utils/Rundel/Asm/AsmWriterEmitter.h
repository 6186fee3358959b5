// -gen-asm-writer: the members of a target's instruction printer.

#pragma once

#include "Asm/AsmWriterInst.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

#include <string>

namespace vorn {

/// The printer class that the selected `AsmWriter` record describes.
struct PrinterClass {
  std::string Name;
  unsigned Variant;
  bool PassSubtarget;

  /// `Text` if the print methods take the subtarget, and else nothing.
  StringRef ifSubtarget(StringRef Text) const { return PassSubtarget ? Text : ""; }
};

/// Prints an element of the printer's character tables as `printChar` does, but a byte above 127
/// as an octal escape, which fits a `char` where its number would not.
void printTextChar(raw_ostream& OS, char C);

/// Writes `printInstruction`, which runs the programs.
void EmitPrintInstruction(const CodeGenTarget& Target, ArrayRef<AsmWriterInst> Programs,
                          const PrinterClass& Printer, raw_ostream& OS);

} // namespace vorn
