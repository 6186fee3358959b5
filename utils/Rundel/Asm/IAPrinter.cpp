// Encodes the assembly string of an alias for the generated printer.

#include "Asm/IAPrinter.h"

#include "Asm/AsmWriterInst.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <tuple>

namespace vorn {
namespace {

bool isHexDigit(char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; }

/// Whether a backslash before `Rest` would begin an escape by number that C++ refuses: "\x" needs a
/// hexadecimal digit, and "\u" and "\U" need four and eight that name a character.
bool isBrokenNumberEscape(StringRef Rest) {
  if (Rest.starts_with('x'))
    return Rest.size() < 2 || !isHexDigit(Rest[1]);
  if (!Rest.starts_with('u') && !Rest.starts_with('U'))
    return false;
  const StringRef Digits = Rest.substr(1, Rest.front() == 'u' ? 4 : 8);
  if (Digits.size() != (Rest.front() == 'u' ? 4u : 8u) || !std::ranges::all_of(Digits, isHexDigit))
    return true;
  const unsigned long Code = std::stoul(Digits.str(), nullptr, 16);
  return Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF);
}

/// The value of the escape by number after a backslash, if `Rest` begins with a valid
/// one: up to three octal digits, "x" and hexadecimal digits, or "u" and "U" with theirs.
std::optional<unsigned long> getNumberEscapeValue(StringRef Rest) {
  if (Rest.empty() || isBrokenNumberEscape(Rest))
    return std::nullopt;
  StringRef Digits;
  unsigned Base = 16;
  if (Rest.front() >= '0' && Rest.front() <= '7') {
    const StringRef Head = Rest.substr(0, 3);
    Digits = Head.substr(0, Head.find_first_not_of("01234567"));
    Base = 8;
  } else if (Rest.front() == 'x') {
    Digits = Rest.drop_front();
    Digits = Digits.substr(0, std::ranges::find_if_not(Digits, isHexDigit) - Digits.begin());
  } else if (Rest.front() == 'u' || Rest.front() == 'U') {
    Digits = Rest.substr(1, Rest.front() == 'u' ? 4 : 8);
  } else {
    return std::nullopt;
  }
  // Leading zeros aside, more than eight digits name no byte; keep them from overflowing.
  Digits = Digits.substr(std::min(Digits.find_first_not_of('0'), Digits.size()));
  return Digits.size() > 8 ? ULONG_MAX : std::stoul("0" + Digits.str(), nullptr, Base);
}

} // namespace

void IAPrinter::addOperand(StringRef Name, Slot Where) {
  // Both are stored plus one, so that no byte is 0, and the printer reads them through a plain
  // char, which may be signed.
  if (Where.OpIdx + 1 > INT8_MAX || Where.PrintMethodIdx.value_or(0) + 1 > INT8_MAX)
    PrintFatalError(Alias->TheDef, "alias operand or print method number is too large");
  OperandSlots[Name] = Where;
}

const IAPrinter::Slot* IAPrinter::findOperand(StringRef Name) const {
  const auto Found = OperandSlots.find(Name);
  return Found == OperandSlots.end() ? nullptr : &Found->second;
}

void IAPrinter::print(raw_ostream& OS) const {
  OS << "    if (" << join(Conditions, " &&\n        ") << ") {\n"
     << "      // " << escapeForComment(Alias->Result->getAsString()) << '\n'
     << "      AsmString = \"" << Encoded << "\";\n      break;\n    }\n";
}

void IAPrinter::encode() {
  raw_string_ostream OS(Encoded);
  // Escapes that the alias spells out pass through.
  bool IsEscaped = false;
  bool InFirstWord = true;
  for (StringRef Rest = Alias->AsmString; !Rest.empty();) {
    const char C = Rest.front();
    Rest.remove_prefix(1);
    if (C == '\\' && !IsEscaped && isBrokenNumberEscape(Rest)) {
      OS << "\\\\"; // Then it stands for itself.
      continue;
    }
    if (C == '\\' && !IsEscaped)
      checkNumberEscape(Rest, InFirstWord);
    else if (C == ' ' || C == '\t' || (IsEscaped && C == 't'))
      InFirstWord = false; // The printer ends the first word there.
    if (C == '\n')
      OS << (IsEscaped ? "\\\\n" : "\\n");
    else if (C != '\t' && (static_cast<unsigned char>(C) < 0x20 || C == 0x7f))
      OS << (IsEscaped ? "\\" : "") << escapeForLiteral(StringRef(&C, 1));
    else if (!IsEscaped && (C == '"' || (C == '\\' && Rest.empty())))
      OS << '\\' << C;
    else
      OS << C;
    if (C == '$')
      encodeOperand(Rest, OS);
    IsEscaped = C == '\\' && !IsEscaped;
  }
}

/// The printer stops at a 0, and after the first word takes a '$' for an operand, so an escape by
/// number may stand for neither.
void IAPrinter::checkNumberEscape(StringRef Rest, bool& InFirstWord) const {
  const std::optional<unsigned long> Byte = getNumberEscapeValue(Rest);
  if (Byte == 0)
    PrintFatalError(Alias->TheDef,
                    "alias string escapes a 0 byte, at which the printer would stop");
  if (Byte == '$' && !InFirstWord)
    PrintFatalError(Alias->TheDef,
                    "alias string escapes a '$' after its first word, which the "
                    "printer would take for an operand");
  if (Byte == ' ' || Byte == '\t')
    InFirstWord = false;
}

void IAPrinter::encodeOperand(StringRef& Rest, raw_ostream& OS) const {
  StringRef Name;
  if (Rest.starts_with('{'))
    std::tie(Name, Rest) = Rest.drop_front().split('}');
  else
    Name = takeIdentifier(Rest);
  const Slot* Where = findOperand(Name);
  if (!Where)
    PrintFatalError(Alias->TheDef, "alias operand '$" + Name + "' is not an operand of the result");

  if (Where->PrintMethodIdx)
    OS << format("\\xFF\\x%02X\\x%02X", Where->OpIdx + 1, *Where->PrintMethodIdx + 1);
  else
    OS << format("\\x%02X", Where->OpIdx + 1);
  // A hexadecimal escape would run on into a digit.
  if (!Rest.empty() && std::isxdigit(static_cast<unsigned char>(Rest.front())))
    OS << "\"\"";
}

} // namespace vorn
