// The lexer of the Rundel language.

#include "RNLexer.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/MemoryBuffer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace vorn {
namespace {

struct Spelling {
  std::string_view Text;
  rntok::TokKind Kind;
};

constexpr Spelling Keywords[] = {
    {"bit", rntok::Bit},         {"bits", rntok::Bits},
    {"class", rntok::Class},     {"code", rntok::Code},
    {"dag", rntok::Dag},         {"def", rntok::Def},
    {"defm", rntok::Defm},       {"field", rntok::Field},
    {"foreach", rntok::Foreach}, {"in", rntok::In},
    {"int", rntok::Int},         {"let", rntok::Let},
    {"list", rntok::List},       {"multiclass", rntok::MultiClass},
    {"string", rntok::String},
};

constexpr Spelling BangOperators[] = {
    {"add", rntok::BangAdd},         {"and", rntok::BangAnd},
    {"cast", rntok::BangCast},       {"con", rntok::BangCon},
    {"empty", rntok::BangEmpty},     {"eq", rntok::BangEq},
    {"foreach", rntok::BangForeach}, {"head", rntok::BangHead},
    {"if", rntok::BangIf},           {"listconcat", rntok::BangListConcat},
    {"shl", rntok::BangShl},         {"sra", rntok::BangSra},
    {"srl", rntok::BangSrl},         {"strconcat", rntok::BangStrConcat},
    {"subst", rntok::BangSubst},     {"tail", rntok::BangTail},
};

constexpr Spelling Punctuation[] = {
    {",", rntok::comma},  {";", rntok::semi},     {":", rntok::colon},   {"=", rntok::equal},
    {"<", rntok::less},   {">", rntok::greater},  {"(", rntok::lparen},  {")", rntok::rparen},
    {"{", rntok::lbrace}, {"}", rntok::rbrace},   {"]", rntok::rsquare}, {".", rntok::period},
    {"#", rntok::paste},  {"?", rntok::question},
};

constexpr auto PunctuationByCharacter = [] {
  std::array<std::optional<rntok::TokKind>, UCHAR_MAX + 1> Kinds;
  for (const auto& [Text, Kind] : Punctuation)
    Kinds[Text.front()] = Kind;
  return Kinds;
}();

/// The entries of a table that start with one character: `Table[Begin]` up to `Table[End]`.
struct Run {
  uint8_t Begin = 0;
  uint8_t End = 0;
};

/// For each character, the entries that start with it. The table must keep those together.
template <const auto& Table>
constexpr auto RunsByFirstCharacter = [] {
  std::array<Run, UCHAR_MAX + 1> Runs{};
  for (uint8_t Index = 0; Index != std::size(Table); ++Index) {
    Run& Entries = Runs[static_cast<unsigned char>(Table[Index].Text.front())];
    if (Entries.Begin == Entries.End)
      Entries.Begin = Index;
    Entries.End = Index + 1;
  }
  return Runs;
}();

/// Whether the entries that start with one character stand together, as a run must.
constexpr bool keepsRunsTogether(std::span<const Spelling> Table) {
  for (size_t Index = 1; Index < Table.size(); ++Index)
    for (size_t Earlier = 0; Earlier + 1 < Index; ++Earlier)
      if (Table[Earlier].Text.front() == Table[Index].Text.front() &&
          Table[Index - 1].Text.front() != Table[Index].Text.front())
        return false;
  return true;
}
static_assert(keepsRunsTogether(Keywords) && keepsRunsTogether(BangOperators));

/// \p Text must not be empty. Its first character leaves a few entries at most to compare.
template <const auto& Table>
std::optional<rntok::TokKind> lookUp(std::string_view Text) {
  const Run Entries = RunsByFirstCharacter<Table>[static_cast<unsigned char>(Text.front())];
  for (uint8_t Index = Entries.Begin; Index != Entries.End; ++Index)
    if (Table[Index].Text == Text)
      return Table[Index].Kind;
  return std::nullopt;
}

constexpr bool isBinaryDigit(char C) { return C == '0' || C == '1'; }
constexpr bool isHexadecimalDigit(char C) {
  return isDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}
constexpr bool isNameStart(char C) { return isAlpha(C) || C == '_'; }
constexpr bool isNameChar(char C) { return isNameStart(C) || isDigit(C); }
constexpr bool isLineEnd(char C) { return C == '\n' || C == '\r'; }
constexpr bool isBlank(char C) { return C == ' ' || C == '\t' || isLineEnd(C); }
/// What a string literal holds as it is written: no quote, no escape and no line end.
constexpr bool isPlainStringChar(char C) {
  return C != '"' && C != '\\' && C != '\0' && !isLineEnd(C);
}

/// Whether each byte is of the class, so that a run of the class costs a load and a test a byte.
template <bool (*IsInClass)(char)>
constexpr auto ClassMembers = [] {
  std::array<bool, UCHAR_MAX + 1> Members{};
  for (unsigned Byte = 0; Byte <= UCHAR_MAX; ++Byte)
    Members[Byte] = IsInClass(static_cast<char>(Byte));
  return Members;
}();

/// No character class holds NUL, so this stops at the end of the buffer at the latest.
template <bool (*IsInClass)(char)>
const char* skipWhile(const char* Ptr) {
  static_assert(!ClassMembers<IsInClass>[0]);
  while (ClassMembers<IsInClass>[static_cast<unsigned char>(*Ptr)])
    ++Ptr;
  return Ptr;
}

/// Whether the digit at \p Ptr starts a name such as `8bit` rather than a number.
bool digitStartsName(const char* Ptr) {
  const char* Next = skipWhile<isDigit>(Ptr);
  if ((Next[0] == 'b' && isBinaryDigit(Next[1])) || (Next[0] == 'x' && isHexadecimalDigit(Next[1])))
    return false;
  return isNameStart(*Next);
}

/// Reads an optionally signed decimal number, clamped to what 64 bits hold.
int64_t readDecimal(const char* Begin, const char* End) {
  int64_t Value = 0;
  if (std::from_chars(Begin + (*Begin == '+'), End, Value).ec == std::errc())
    return Value;
  return *Begin == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

/// The character that \p C stands for after a backslash.
std::optional<char> unescape(char C) {
  if (C == '\\' || C == '\'' || C == '"')
    return C;
  if (C == 't')
    return '\t';
  if (C == 'n')
    return '\n';
  return std::nullopt;
}

rntok::TokKind errorAt(const char* Position, const char* Message) {
  // The parser reports the error token in its own, counted, words.
  PrintUncountedError(Position, Message);
  return rntok::Error;
}

} // namespace

RNLexer::RNLexer(SourceMgr& Sources) : Sources(Sources) { switchToBuffer(Sources.getMainFileID()); }

void RNLexer::switchToBuffer(unsigned Id) {
  const MemoryBuffer* Buffer = Sources.getMemoryBuffer(Id);
  CurBuffer = Id;
  CurPtr = Buffer->getTextStart();
  BufferEnd = Buffer->getTextEnd();
}

int RNLexer::leaveIncludedFiles() {
  while (CurPtr == BufferEnd) {
    const SMLoc Resume = Sources.getParentIncludeLoc(CurBuffer);
    if (!Resume.isValid())
      return EOF;
    switchToBuffer(Sources.FindBufferContainingLoc(Resume));
    CurPtr = Resume.pointer();
  }
  return static_cast<unsigned char>(*CurPtr++);
}

rntok::TokKind RNLexer::LexToken() {
  const rntok::TokKind Kind = scanToken();
  return Kind == rntok::Id && CurText == "include" ? lexDirectives() : Kind;
}

rntok::TokKind RNLexer::lexDirectives() {
  // A directive may stand wherever a token may, even in the place of another one's file name.
  size_t OpenDirectives = 1;
  while (true) {
    const rntok::TokKind Kind = scanToken();
    if (Kind == rntok::Id && CurText == "include") {
      ++OpenDirectives;
      continue;
    }
    if (OpenDirectives == 0 || Kind == rntok::Error)
      return Kind;
    if (LexInclude(Kind))
      return rntok::Error;
    --OpenDirectives;
  }
}

rntok::TokKind RNLexer::scanToken() {
  while (true) {
    // Indentation and line ends come in runs. A NUL stops the run, and the switch takes it.
    CurPtr = skipWhile<isBlank>(CurPtr);
    TokStart = CurPtr;
    const int C = getNextChar();
    switch (C) {
      case EOF:
        return rntok::Eof;
      case '\0':
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        continue;
      case '/':
        if (*CurPtr == '/')
          skipLineComment();
        else if (*CurPtr != '*')
          return errorAt(TokStart, "Unexpected character");
        else if (SkipCComment())
          return errorAt(TokStart, "Unterminated comment!");
        continue;
      case '-':
        return isDigit(*CurPtr) ? LexNumber() : rntok::minus;
      case '+':
        return isDigit(*CurPtr) ? LexNumber() : rntok::plus;
      case '"':
        return LexString();
      case '$':
        return LexVarName();
      case '[':
        return LexBracket();
      case '!':
        return LexExclaim();
    }
    if (isNameStart(C))
      return LexIdentifier();
    if (isDigit(C))
      return digitStartsName(CurPtr - 1) ? LexIdentifier() : LexNumber();
    if (const auto Kind = PunctuationByCharacter[C])
      return *Kind;
    return errorAt(TokStart, "Unexpected character");
  }
}

bool RNLexer::LexInclude(rntok::TokKind NameKind) {
  if (NameKind != rntok::StrVal) {
    PrintError(getLoc(), "Expected filename after include");
    return true;
  }

  std::string Path;
  const unsigned Included = Sources.AddIncludeFile(Unescaped, SMLoc::fromPointer(CurPtr), Path);
  if (Included == 0) {
    PrintError(getLoc(), "Could not find include file '" + Unescaped + "'");
    return true;
  }

  const auto [Entry, IsNew] = Dependencies.emplace(Path, getLoc());
  if (!IsNew) {
    PrintError(getLoc(), "File '" + Path + "' has already been included.");
    Sources.PrintMessage(Entry->second, SourceMgr::DiagNote, "previously included here");
    return true;
  }

  switchToBuffer(Included);
  return false;
}

void RNLexer::skipLineComment() { CurPtr = std::find_if(CurPtr, BufferEnd, isLineEnd); }

bool RNLexer::SkipCComment() {
  ++CurPtr;
  for (size_t Depth = 1; Depth != 0;) {
    const int C = getNextChar();
    if (C == EOF)
      return true;
    if (C == '*' && *CurPtr == '/') {
      ++CurPtr;
      --Depth;
    } else if (C == '/' && *CurPtr == '*') {
      ++CurPtr;
      ++Depth;
    }
  }
  return false;
}

rntok::TokKind RNLexer::LexIdentifier() {
  // Reading the first character may have led from an included file back into its includer.
  TokStart = CurPtr - 1;
  CurPtr = skipWhile<isNameChar>(CurPtr);
  CurText = StringRef(TokStart, CurPtr - TokStart);
  return lookUp<Keywords>({TokStart, CurPtr}).value_or(rntok::Id);
}

rntok::TokKind RNLexer::LexNumber() {
  // digitStartsName() has seen to it that a digit follows "0x" and "0b".
  TokStart = CurPtr - 1;
  if (TokStart[0] == '0' && TokStart[1] == 'x') {
    const char* Digits = TokStart + 2;
    CurPtr = skipWhile<isHexadecimalDigit>(Digits);
    uint64_t Pattern = 0;
    if (std::from_chars(Digits, CurPtr, Pattern, 16).ec != std::errc())
      return errorAt(TokStart, "Hexadecimal number out of range");
    CurInt = static_cast<int64_t>(Pattern);
    return rntok::IntVal;
  }

  if (TokStart[0] == '0' && TokStart[1] == 'b') {
    const char* Digits = TokStart + 2;
    CurPtr = skipWhile<isBinaryDigit>(Digits);
    CurText = StringRef(Digits, CurPtr - Digits);
    return rntok::BinaryIntVal;
  }

  CurPtr = skipWhile<isDigit>(CurPtr);
  CurInt = readDecimal(TokStart, CurPtr);
  return rntok::IntVal;
}

rntok::TokKind RNLexer::LexString() {
  const char* Start = CurPtr;
  Unescaped.clear();
  for (; *CurPtr != '"'; ++CurPtr) {
    // Most literals hold no escape, so they are taken in runs.
    if (const char* RunEnd = skipWhile<isPlainStringChar>(CurPtr); RunEnd != CurPtr) {
      Unescaped.append(CurPtr, RunEnd);
      CurPtr = RunEnd;
      if (*CurPtr == '"')
        break;
    }
    const bool IsEscape = *CurPtr == '\\';
    if (IsEscape)
      ++CurPtr;
    if (CurPtr == BufferEnd)
      return errorAt(Start, "End of file in string literal");
    if (isLineEnd(*CurPtr))
      return IsEscape ? errorAt(CurPtr, "escaped newlines not supported in rundel")
                      : errorAt(Start, "End of line in string literal");

    const std::optional<char> C = IsEscape ? unescape(*CurPtr) : *CurPtr;
    if (!C)
      return errorAt(CurPtr, "invalid escape in string literal");
    Unescaped += *C;
  }
  ++CurPtr;
  CurText = Unescaped;
  return rntok::StrVal;
}

rntok::TokKind RNLexer::LexVarName() {
  const char* Start = CurPtr;
  if (!isNameStart(*Start))
    return errorAt(TokStart, "Invalid variable name");
  CurPtr = skipWhile<isNameChar>(Start);
  CurText = StringRef(Start, CurPtr - Start);
  return rntok::VarName;
}

rntok::TokKind RNLexer::LexBracket() {
  if (*CurPtr != '{')
    return rntok::lsquare;

  const char* Start = ++CurPtr;
  while (CurPtr != BufferEnd) {
    if (*CurPtr++ != '}' || CurPtr == BufferEnd)
      continue;
    // The character after a brace is used up whatever it is, so "}}]" closes nothing.
    if (*CurPtr++ == ']') {
      CurText = StringRef(Start, CurPtr - 2 - Start);
      return rntok::CodeFragment;
    }
  }
  return errorAt(Start - 2, "Unterminated Code Block");
}

rntok::TokKind RNLexer::LexExclaim() {
  const char* Start = CurPtr;
  if (!isAlpha(*Start))
    return errorAt(TokStart, "Invalid \"!operator\"");
  CurPtr = skipWhile<isAlpha>(Start);
  if (const auto Kind = lookUp<BangOperators>({Start, CurPtr}))
    return *Kind;
  return errorAt(TokStart, "Unknown operator");
}

} // namespace vorn
