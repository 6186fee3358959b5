// An instruction's assembly string as a program for the printer: literal text and operands in turn.

#pragma once

#include "Target/CodeGenInstruction.h"
#include "vorn/ADT/StringRef.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn {

/// One piece of a printer program.
struct AsmWriterOperand {
  enum PieceKind { LiteralText, MachineOperand, LiteralStatement };

  PieceKind Kind;
  /// The text, escaped for a string literal; the name of the print method; or the statement.
  std::string Text;
  std::optional<unsigned> OperandNo = {}; ///< None for "${:modifier}".
  std::string Modifier = {};

  /// The C++ statement that performs the piece.
  std::string getCode(bool PassSubtarget) const;
};

/// The printer program of one instruction.
class AsmWriterInst {
public:
  /// A malformed assembly string is a fatal error.
  AsmWriterInst(const CodeGenInstruction& CGI, unsigned EnumIndex, unsigned Variant);

  /// No two texts are neighbours, none is empty, and the last piece is "return;".
  std::vector<AsmWriterOperand> Operands;
  const CodeGenInstruction* Instruction;
  unsigned EnumIndex;

private:
  // Each of these consumes what it parses from the front of `Rest`.
  void parseEscape(StringRef& Rest);
  void parseReference(StringRef& Rest);
  StringRef parseEndOfBraces(StringRef& Rest) const;

  void addCharacter(char C);
  void AddLiteralString(StringRef Str);
  [[noreturn]] void fail(StringRef Before, StringRef After = "'") const;
};

/// Removes the letters, digits and underscores at the front of `Rest` and returns them.
StringRef takeIdentifier(StringRef& Rest);

/// Replaces the escapes of a literal text by the bytes that they print. Unknown ones stay.
void UnescapeString(std::string& Str);

} // namespace vorn
