// Parses assembly strings into printer programs.

#include "Asm/AsmWriterInst.h"

#include "Asm/MethodName.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {

bool consume(StringRef& Rest, StringRef Prefix) {
  if (!Rest.starts_with(Prefix))
    return false;
  Rest.remove_prefix(Prefix.size());
  return true;
}

/// Whether the character of an assembly string is anything but itself in the printed text.
bool needsParsing(char C) { return C == '\\' || C == '$' || C == '\n' || C == '\t' || C == '"'; }

bool isControlByte(char C) {
  return C != '\t' && (static_cast<unsigned char>(C) < 0x20 || C == 0x7f);
}

/// Whether a quote after the text would be taken for part of an escape.
bool endsInOpenEscape(StringRef Text) {
  const size_t FirstBackslash = Text.find_last_not_of("\\") + 1; // 0 if there are only those.
  return (Text.size() - FirstBackslash) % 2 != 0;
}

/// The characters that a backslash of the text escapes; before any other one it stands for itself.
constexpr StringRef EscapedLetters = "\"'\\abefnrtv";

/// The text as C++ must spell it between quotes, so that it prints what `UnescapeString` makes of
/// it. Its own escapes stay, but a backslash before any other character is doubled: C++ would take
/// it for an escape by number, or drop it. The control bytes that the text holds as they are get
/// escapes.
std::string spellForLiteral(StringRef Text) {
  std::string Result;
  for (size_t Index = 0; Index != Text.size(); ++Index) {
    const char C = Text[Index];
    if (C == '\\' && Index + 1 != Text.size()) {
      const char Next = Text[Index + 1];
      if (!EscapedLetters.contains(Next)) {
        Result += "\\\\"; // A backslash of its own; what follows is spelled on its own.
      } else {
        Result += {C, Next};
        ++Index;
      }
    } else if (isControlByte(C)) {
      Result += escapeForLiteral(StringRef(&C, 1));
    } else {
      Result += C;
    }
  }
  return Result;
}

} // namespace

StringRef takeIdentifier(StringRef& Rest) {
  const auto End = std::ranges::find_if(Rest, [](char C) { return !isAlnum(C) && C != '_'; });
  const StringRef Identifier = Rest.substr(0, End - Rest.begin());
  Rest.remove_prefix(Identifier.size());
  return Identifier;
}

void UnescapeString(std::string& Str) {
  constexpr StringRef Bytes = "\"'\\\a\b\x1b\f\n\r\t\v";
  size_t Length = 0;
  for (size_t Index = 0; Index != Str.size(); ++Index) {
    char C = Str[Index];
    if (C == '\\' && EscapedLetters.contains(Str[Index + 1]))
      C = Bytes[EscapedLetters.find(Str[++Index])];
    Str[Length++] = C;
  }
  Str.resize(Length);
}

std::string AsmWriterOperand::getCode(bool PassSubtarget) const {
  if (Kind == LiteralStatement)
    return Text;
  if (Kind == LiteralText && Text.size() == 1)
    return "O << '" + (Text == "'" || Text == "\\" ? '\\' + Text : spellForLiteral(Text)) + "';";
  if (Kind == LiteralText)
    return "O << \"" + spellForLiteral(Text) + (endsInOpenEscape(Text) ? "\\\";" : "\";");

  std::string Call = Text + "(MI";
  if (OperandNo)
    Call += ", " + utostr(*OperandNo);
  Call += PassSubtarget ? ", STI, O" : ", O";
  if (!Modifier.empty())
    Call += ", \"" + Modifier + '"';
  return Call + ");";
}

AsmWriterInst::AsmWriterInst(const CodeGenInstruction& CGI, unsigned EnumIndex, unsigned Variant)
    : Instruction(&CGI), EnumIndex(EnumIndex) {
  const std::string Flattened =
      CodeGenInstruction::FlattenAsmStringVariants(CGI.AsmString, Variant, CGI.TheDef);
  // A text before each reference, one after the last, and the return.
  Operands.reserve(2 * std::ranges::count(Flattened, '$') + 2);
  for (StringRef Rest = Flattened; !Rest.empty();) {
    // A run of characters that print as they stand goes in at once.
    const size_t Plain = std::ranges::find_if(Rest, needsParsing) - Rest.begin();
    if (Plain != 0) {
      AddLiteralString(Rest.substr(0, Plain));
      Rest.remove_prefix(Plain);
      continue;
    }
    const char C = Rest.front();
    Rest.remove_prefix(1);
    if (C == '\\')
      parseEscape(Rest);
    else if (C == '$' && !consume(Rest, "$"))
      parseReference(Rest);
    else
      addCharacter(C);
  }
  Operands.push_back({AsmWriterOperand::LiteralStatement, "return;"});
}

void AsmWriterInst::parseEscape(StringRef& Rest) {
  constexpr StringRef Unsupported = "Non-supported escaped character found in instruction '";
  const Record* Def = Instruction->TheDef;
  if (Rest.empty())
    PrintFatalError(Def, Unsupported + Def->getName() + "'!");

  const char C = Rest.front();
  Rest.remove_prefix(1);
  if (C == 'n' || C == 't')
    addCharacter(C == 'n' ? '\n' : '\t');
  else if (StringRef("${|}\\").contains(C))
    addCharacter(C); // A backslash stays single, so that it can begin an escape of C++.
  else
    fail(Unsupported, "'!");
}

void AsmWriterInst::parseReference(StringRef& Rest) {
  const bool IsBraced = consume(Rest, "{");
  const StringRef Name = takeIdentifier(Rest);
  const StringRef Modifier = IsBraced ? parseEndOfBraces(Rest) : "";
  if (Name.empty() && Modifier.empty())
    fail("Stray '$' in '", "' asm string, maybe you want $$?");

  if (Name.empty()) {
    Operands.push_back({AsmWriterOperand::MachineOperand, "PrintSpecial", {}, Modifier.str()});
    return;
  }
  const CGIOperandList::OperandInfo& Op =
      Instruction->Operands[Instruction->Operands.getOperandNamed(Name)];
  checkMethodName(Op.PrintMethod, Op.OperandRec ? Op.OperandRec : Instruction->TheDef,
                  "PrintMethod");
  Operands.push_back(
      {AsmWriterOperand::MachineOperand, Op.PrintMethod, Op.FirstMIOperand, Modifier.str()});
}

/// Parses "}" or ":modifier}" and returns the modifier.
StringRef AsmWriterInst::parseEndOfBraces(StringRef& Rest) const {
  const bool HasModifier = consume(Rest, ":");
  if (Rest.empty())
    fail("Reached end of string before terminating curly brace in '");
  const StringRef Modifier = takeIdentifier(Rest);
  if (HasModifier && Modifier.empty())
    fail("Bad operand modifier name in '");
  if (!consume(Rest, "}"))
    fail("Variable name beginning with '{' did not end with '}' in '");
  return Modifier;
}

void AsmWriterInst::addCharacter(char C) {
  switch (C) {
    case '\n':
      return AddLiteralString("\\n");
    case '\t':
      return AddLiteralString("\\t");
    case '"':
      if (!Operands.empty() && endsInOpenEscape(Operands.back().Text))
        AddLiteralString("\\");
      return AddLiteralString("\\\"");
    default:
      return AddLiteralString(StringRef(&C, 1));
  }
}

void AsmWriterInst::AddLiteralString(StringRef Str) {
  if (Operands.empty() || Operands.back().Kind != AsmWriterOperand::LiteralText)
    Operands.push_back({AsmWriterOperand::LiteralText, ""});
  Operands.back().Text += Str;
}

void AsmWriterInst::fail(StringRef Before, StringRef After) const {
  PrintFatalError(Before + Instruction->TheDef->getName() + After);
}

} // namespace vorn
