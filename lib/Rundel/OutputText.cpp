// Escapes the description's texts for the places of generated C++ they are written to, and
// qualifies names.

#include "vorn/Rundel/OutputText.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace vorn {
namespace {

/// The keywords and alternative tokens of C++20, sorted.
constexpr std::string_view Keywords[] = {
    "alignas",       "alignof",     "and",
    "and_eq",        "asm",         "auto",
    "bitand",        "bitor",       "bool",
    "break",         "case",        "catch",
    "char",          "char16_t",    "char32_t",
    "char8_t",       "class",       "co_await",
    "co_return",     "co_yield",    "compl",
    "concept",       "const",       "const_cast",
    "consteval",     "constexpr",   "constinit",
    "continue",      "decltype",    "default",
    "delete",        "do",          "double",
    "dynamic_cast",  "else",        "enum",
    "explicit",      "export",      "extern",
    "false",         "float",       "for",
    "friend",        "goto",        "if",
    "inline",        "int",         "long",
    "mutable",       "namespace",   "new",
    "noexcept",      "not",         "not_eq",
    "nullptr",       "operator",    "or",
    "or_eq",         "private",     "protected",
    "public",        "register",    "reinterpret_cast",
    "requires",      "return",      "short",
    "signed",        "sizeof",      "static",
    "static_assert", "static_cast", "struct",
    "switch",        "template",    "this",
    "thread_local",  "throw",       "true",
    "try",           "typedef",     "typeid",
    "typename",      "union",       "unsigned",
    "using",         "virtual",     "void",
    "volatile",      "wchar_t",     "while",
    "xor",           "xor_eq",
};
static_assert(std::ranges::is_sorted(Keywords));
static_assert(std::ranges::none_of(Keywords, [](std::string_view Keyword) {
  return std::ranges::any_of(Keyword, [](char C) { return C >= 'A' && C <= 'Z'; });
}));

bool isIdentifierChar(char C) { return isAlnum(C) || C == '_'; }

} // namespace

std::string escapeForLiteral(StringRef Text, char Quote) {
  std::string Result;
  Result.reserve(Text.size());
  for (const char C : Text) {
    switch (C) {
      case '\n':
        Result += "\\n";
        continue;
      case '\r':
        Result += "\\r";
        continue;
      case '\\':
        Result += "\\\\";
        continue;
      default:
        break;
    }
    if (C == Quote) {
      Result += '\\';
      Result += C;
    } else if ((static_cast<unsigned char>(C) < 0x20 && C != '\t') || C == 0x7f) {
      // Three digits always, so that a digit after it stays a character of its own.
      char Octal[5];
      std::snprintf(Octal, sizeof(Octal), "\\%03o", static_cast<unsigned char>(C));
      Result += Octal;
    } else {
      Result += C;
    }
  }
  return Result;
}

std::string escapeForComment(StringRef Text) {
  // A backslash before the end of a line joins the next line to the comment, even with blanks
  // between them.
  const size_t Kept = Text.find_last_not_of(" \t\f\v\\") + 1; // 0 where all of it goes
  if (Text.substr(Kept).contains('\\'))
    Text = Text.substr(0, Kept);
  std::string Result;
  Result.reserve(Text.size());
  // The runs between the bytes that may need escaping are copied whole.
  const auto MayNeedEscape = [](char C) { return C == '\n' || C == '\r' || C == '*'; };
  for (auto Run = Text.begin();;) {
    const auto At = std::find_if(Run, Text.end(), MayNeedEscape);
    Result.append(Run, At);
    if (At == Text.end())
      break;
    if (*At == '\n' || *At == '\r')
      Result += *At == '\n' ? "\\n" : "\\r";
    else if (At + 1 != Text.end() && At[1] == '/')
      Result += "*\\";
    else
      Result += '*';
    Run = At + 1;
  }
  return Result;
}

bool isCppIdentifier(StringRef Name) {
  if (Name.empty() || isDigit(Name.front()))
    return false;
  bool HasUpper = false;
  for (const char C : Name) {
    if (!isIdentifierChar(C))
      return false;
    HasUpper |= C >= 'A' && C <= 'Z';
  }
  // Every keyword is spelt in lower case.
  return HasUpper || !std::ranges::binary_search(Keywords, std::string_view(Name));
}

void checkCppIdentifier(StringRef Name, const Record* Owner, const Twine& What) {
  if (!isCppIdentifier(Name))
    PrintFatalError(Owner, What + " '" + Name + "' is not a valid C++ identifier");
}

void checkCppIdentifierPrefix(StringRef Name, const Record* Owner, const Twine& What) {
  // No keyword ends in "_", so this accepts exactly the identifiers and the keywords.
  if (Name.empty() || !isCppIdentifier(Name.str() + '_'))
    PrintFatalError(Owner, What + " '" + Name + "' is not a valid C++ identifier");
}

void checkCppNamespace(StringRef Namespace, const Record* Owner, const Twine& What) {
  if (Namespace.empty())
    return;
  SmallVector<StringRef, 2> Parts;
  Namespace.split(Parts, "::");
  if (!std::ranges::all_of(Parts, isCppIdentifier))
    PrintFatalError(Owner, What + " '" + Namespace + "' is not a valid C++ identifier");
}

std::string qualify(StringRef Namespace, StringRef Name) {
  return Namespace.empty() ? Name.str() : (Namespace + "::" + Name).str();
}

void NameScope::reserve(StringRef Name, const Twine& What) {
  const bool Inserted = Entries.emplace_second(Name, What.str()).second;
  assert(Inserted && "an output reserves one of its own names twice");
  (void)Inserted;
}

void NameScope::declare(StringRef Name, const Record* Owner, const Twine& What) {
  const auto [It, Inserted] = Entries.emplace_second(Name);
  if (Inserted) {
    It->second = What.str();
    return;
  }
  const std::string Message =
      ("'" + Name + "' is written for both " + It->second + " and " + What).str();
  if (Owner)
    PrintFatalError(Owner, Message);
  PrintFatalError(Message);
}

} // namespace vorn
