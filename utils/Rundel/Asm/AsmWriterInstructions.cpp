// Writes `printInstruction`.
//
// Each opcode has a word of up to 64 bits. Its low bits locate the text with which the instruction
// begins. Each further field, a fragment, selects one of the few commands with which all programs
// go on from there. What is left when the bits run out is printed by a switch over the opcode.

#include "Asm/AsmWriterEmitter.h"

#include "Asm/AsmWriterRemainder.h"
#include "EmitterSupport.h"
#include "SequenceToOffsetTable.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Debug.h"

#include <algorithm>
#include <bit>
#include <vector>

#define DEBUG_TYPE "asm-writer-emitter"

namespace vorn {
namespace {

constexpr unsigned WordBits = 64;

uint64_t getLowBits(unsigned Count) { return (uint64_t{1} << Count) - 1; }

/// The programs that go on with the same piece, and how many pieces they have in common.
struct Command {
  std::vector<PendingProgram*> Users;
  size_t NumPieces = 0;
};

/// A field of the word, and the code for each of its values.
struct Fragment {
  unsigned Shift;
  unsigned NumBits;
  std::vector<std::string> Commands;
};

/// Packs as much of the programs as fits into the words.
class InstructionPrinterTables {
public:
  InstructionPrinterTables(const CodeGenTarget& Target, ArrayRef<AsmWriterInst> Programs,
                           bool PassSubtarget);

  /// Writes the body of the function.
  void emit(raw_ostream& OS) const;

private:
  void packLeadingTexts(ArrayRef<AsmWriterInst> Programs);
  void numberPieces(ArrayRef<AsmWriterInst> Programs, bool PassSubtarget);
  bool packFragment();
  std::vector<Command> FindUniqueOperandCommands();
  std::string getCommandText(const Command& Cmd) const;

  void emitWords(raw_ostream& OS) const;

  ArrayRef<const CodeGenInstruction*> Instructions;
  std::vector<uint64_t> Words; ///< By opcode; 0 for an instruction that cannot be printed.
  unsigned BitsUsed = 0;

  SequenceToOffsetTable<std::string> LeadingTexts;
  unsigned LeadingTextBits = 0;
  std::vector<Fragment> Fragments;

  /// Pieces are numbered by what they are, and commands are told apart by their statements. The
  /// two differ where texts print alike but are spelt apart, such as a backslash that is escaped
  /// and one that is doubled.
  NumberedTexts PieceKeys;
  NumberedTexts Codes;
  std::vector<unsigned> CodeOfPiece;
  std::vector<StringRef> Statements;             ///< The statement of each piece.
  std::vector<std::vector<unsigned>> PieceLists; ///< What `Pending` points into.
  std::vector<PendingProgram> Pending;           ///< In enumeration order; none is empty.
};

bool hasLeadingText(const AsmWriterInst& Program) {
  return Program.Operands.front().Kind == AsmWriterOperand::LiteralText;
}

InstructionPrinterTables::InstructionPrinterTables(const CodeGenTarget& Target,
                                                   ArrayRef<AsmWriterInst> Programs,
                                                   bool PassSubtarget)
    : Instructions(Target.getInstrsByEnum()), Words(Instructions.size()) {
  packLeadingTexts(Programs);
  numberPieces(Programs, PassSubtarget);
  while (!Pending.empty() && packFragment())
    std::erase_if(Pending, [](const PendingProgram& Program) { return Program.Pieces.empty(); });
}

void InstructionPrinterTables::packLeadingTexts(ArrayRef<AsmWriterInst> Programs) {
  std::vector<std::string> Texts;
  LeadingTexts.add("");
  for (const AsmWriterInst& Program : Programs) {
    std::string& Text = Texts.emplace_back(hasLeadingText(Program) ? Program.Operands[0].Text : "");
    UnescapeString(Text);
    LeadingTexts.add(Text);
  }
  LeadingTexts.layout();

  uint64_t Largest = 1;
  for (size_t Index = 0; Index != Programs.size(); ++Index) {
    const uint64_t Field = LeadingTexts.get(Texts[Index]) + 1;
    Words[Programs[Index].EnumIndex] = Field;
    Largest = std::max(Largest, Field);
  }
  BitsUsed = LeadingTextBits = std::bit_width(Largest);
}

void InstructionPrinterTables::numberPieces(ArrayRef<AsmWriterInst> Programs, bool PassSubtarget) {
  for (const AsmWriterInst& Program : Programs) {
    std::vector<unsigned>& Pieces = PieceLists.emplace_back();
    for (size_t Index = hasLeadingText(Program); Index != Program.Operands.size(); ++Index) {
      const AsmWriterOperand& Piece = Program.Operands[Index];
      // No statement holds a NUL. A text's statement is spelt only for its first use.
      const bool IsText = Piece.Kind == AsmWriterOperand::LiteralText;
      std::string Code = IsText ? std::string(1, '\0') + Piece.Text : Piece.getCode(PassSubtarget);
      const unsigned ID = PieceKeys.getIndex(Code);
      if (ID == CodeOfPiece.size()) {
        if (IsText)
          Code = Piece.getCode(PassSubtarget);
        CodeOfPiece.push_back(Codes.getIndex(Code));
        Statements.push_back(Codes.getTexts()[CodeOfPiece.back()]);
      }
      Pieces.push_back(ID);
    }
    Pending.push_back({Program.Instruction, Program.EnumIndex, Pieces});
  }
}

/// Moves the next command of every program into the words, if they have room for it.
bool InstructionPrinterTables::packFragment() {
  const std::vector<Command> Commands = FindUniqueOperandCommands();
  const unsigned NumBits = std::bit_width(Commands.size() - 1);
  if (BitsUsed + NumBits > WordBits) {
    DEBUG(errs() << "Not enough bits to densely encode " << NumBits << " more bits\n");
    return false;
  }

  Fragment& Added = Fragments.emplace_back(Fragment{BitsUsed, NumBits, {}});
  for (uint64_t Number = 0; Number != Commands.size(); ++Number) {
    const Command& Cmd = Commands[Number];
    Added.Commands.push_back(getCommandText(Cmd));
    for (PendingProgram* Program : Cmd.Users) {
      if (NumBits != 0)
        Words[Program->EnumIndex] |= Number << BitsUsed;
      Program->Pieces = Program->Pieces.subspan(Cmd.NumPieces);
    }
  }
  BitsUsed += NumBits;
  return true;
}

std::vector<Command> InstructionPrinterTables::FindUniqueOperandCommands() {
  std::vector<Command> Commands;
  DenseMap<unsigned, unsigned> CommandOfCode;
  for (PendingProgram& Program : Pending) {
    const unsigned Code = CodeOfPiece[Program.Pieces.front()];
    const auto [Entry, IsNew] = CommandOfCode.insert({Code, Commands.size()});
    if (IsNew)
      Commands.push_back({{}, Program.Pieces.size()});
    Command& Cmd = Commands[Entry->second];
    Cmd.Users.push_back(&Program);
    // The first pieces need only print alike; the others must be the same.
    const std::span<const unsigned> Common =
        Cmd.Users.front()->Pieces.first(Cmd.NumPieces).subspan(1);
    Cmd.NumPieces =
        1 + (std::ranges::mismatch(Common, Program.Pieces.subspan(1)).in1 - Common.begin());
  }
  return Commands;
}

std::string InstructionPrinterTables::getCommandText(const Command& Cmd) const {
  constexpr size_t MaxNamesLength = 70;
  std::string Names;
  for (const PendingProgram* Program : Cmd.Users) {
    Names += (Program == Cmd.Users.front() ? "" : ", ") + Program->Instruction->TheDef->getName();
    if (Names.size() > MaxNamesLength) {
      Names.replace(MaxNamesLength, std::string::npos, "...");
      break;
    }
  }
  std::string Text = "    // " + escapeForComment(Names) + '\n';
  for (const unsigned Piece : Cmd.Users.front()->Pieces.first(Cmd.NumPieces))
    Text += ("    " + Statements[Piece] + "\n").str();
  return Text;
}

void emitFragment(const Fragment& Field, size_t Number, raw_ostream& OS) {
  const auto& [Shift, NumBits, Commands] = Field;
  const std::string Selector =
      ("((Bits >> " + Twine(Shift) + ") & " + Twine(getLowBits(NumBits)) + ") {\n").str();
  OS << "\n  // Fragment " << Number << " encoded into " << NumBits << " bits for "
     << Commands.size() << " unique commands.\n";
  if (Commands.size() == 1) {
    OS << Commands[0] << "\n\n";
  } else if (Commands.size() == 2) {
    OS << "  if " << Selector << Commands[1] << "  } else {\n" << Commands[0] << "  }\n\n";
  } else {
    OS << "  switch " << Selector << "  default: vorn_unreachable(\"Invalid command number.\");\n";
    for (size_t Index = 0; Index != Commands.size(); ++Index)
      OS << "  case " << Index << ":\n" << Commands[Index] << "    break;\n";
    OS << "  }\n\n";
  }
}

void InstructionPrinterTables::emit(raw_ostream& OS) const {
  OS << "  static const char AsmStrs[] = {\n";
  LeadingTexts.emit(OS, printTextChar);
  OS << "  };\n\n";
  emitWords(OS);
  OS << "  assert(Bits != 0 && \"Cannot print this instruction.\");\n"
     << "  O << AsmStrs+(Bits & " << getLowBits(LeadingTextBits) << ")-1;\n\n";
  for (size_t Number = 0; Number != Fragments.size(); ++Number)
    emitFragment(Fragments[Number], Number, OS);
  emitRemainderSwitch(Pending, Statements, OS);
}

/// Writes the words as tables of 32, 16 and 8 bits, and the code that joins the parts of one.
void InstructionPrinterTables::emitWords(raw_ostream& OS) const {
  const unsigned BitsStored = (BitsUsed + 7) / 8 * 8;
  const bool IsWide = BitsUsed > 32;
  std::string Joining;
  for (unsigned Table = 0, Shift = 0; Shift != BitsStored; ++Table) {
    const unsigned Width = std::min(std::bit_floor(BitsStored - Shift), 32u);
    OS << "  static const uint" << Width << "_t OpInfo" << Table << "[] = {\n";
    for (size_t Opcode = 0; Opcode != Words.size(); ++Opcode)
      OS << "    " << (Words[Opcode] >> Shift & getLowBits(Width)) << "U,\t// "
         << escapeForComment(Instructions[Opcode]->TheDef->getName()) << '\n';
    OS << "  };\n\n";
    raw_string_ostream(Joining) << "  Bits |= " << (IsWide ? "(uint64_t)" : "") << "OpInfo" << Table
                                << "[MI->getOpcode()] << " << Shift << ";\n";
    Shift += Width;
  }
  OS << R"(  O << "\t";

  // Emit the opcode for the instruction.
)";
  OS << "  " << (IsWide ? "uint64_t" : "uint32_t") << " Bits = 0;\n" << Joining;
}

} // namespace

void EmitPrintInstruction(const CodeGenTarget& Target, ArrayRef<AsmWriterInst> Programs,
                          const PrinterClass& Printer, raw_ostream& OS) {
  OS << R"(/// printInstruction - This method is automatically generated by rundel
/// from the instruction set description.
)";
  OS << "void " << Printer.Name << "::printInstruction(const MCInst *MI, "
     << Printer.ifSubtarget("const MCSubtargetInfo &STI, ") << "raw_ostream &O) {\n";
  InstructionPrinterTables(Target, Programs, Printer.PassSubtarget).emit(OS);
  OS << "}\n";
}

} // namespace vorn
