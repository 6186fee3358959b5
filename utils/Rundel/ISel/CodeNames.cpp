// Names of the target's C++ code as the generated code spells them in a call or a cast.

#include "ISel/CodeNames.h"

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <optional>

namespace vorn {
namespace {

/// The words that may stand alone as a template argument, or together, as in `unsigned long`.
constexpr std::string_view ArgumentKeywords[] = {
    "bool", "char",    "char16_t", "char32_t", "char8_t", "double",   "false",   "float", "int",
    "long", "nullptr", "short",    "signed",   "true",    "unsigned", "wchar_t", "void"};

/// The words of a builtin type that name its kind; at most one is written.
constexpr std::string_view TypeKinds[] = {"bool",    "char",  "char16_t", "char32_t", "char8_t",
                                          "wchar_t", "float", "double",   "int",      "void"};

/// Whether the words, in any order, are one value or the name of one builtin type: `short`, `long`
/// and a sign go only with `int` (which they may leave out), a sign with `char` too, and one `long`
/// with `double`.
bool isBuiltinArgument(ArrayRef<StringRef> Words) {
  if (Words.size() == 1 && (Words[0] == "true" || Words[0] == "false" || Words[0] == "nullptr"))
    return true;
  unsigned Signs = 0, Shorts = 0, Longs = 0;
  std::optional<StringRef> Kind;
  for (const StringRef Word : Words) {
    if (Word == "signed" || Word == "unsigned")
      ++Signs;
    else if (Word == "short")
      ++Shorts;
    else if (Word == "long")
      ++Longs;
    else if (Kind || std::ranges::find(TypeKinds, Word) == std::end(TypeKinds))
      return false;
    else
      Kind = Word;
  }
  const StringRef Of = Kind.value_or("int");
  if (Signs > 1 || Shorts > 1 || Longs > 2 || (Shorts && Longs))
    return false;
  if (Signs && Of != "int" && Of != "char")
    return false;
  return (!Shorts && !Longs) || Of == "int" || (Of == "double" && Longs == 1);
}

bool isHexDigit(char C) { return isDigit(C) || (toLower(C) >= 'a' && toLower(C) <= 'f'); }

/// Whether the word is an integer literal: decimal, octal, hexadecimal or binary, perhaps with the
/// suffixes of unsigned and long.
bool isIntegerLiteral(StringRef Word) {
  const size_t SuffixAt = Word.find_last_not_of("uUlL") + 1;
  if (SuffixAt == 0)
    return false;
  StringRef Suffix = Word.substr(SuffixAt);
  if (Suffix.starts_with("u") || Suffix.starts_with("U"))
    Suffix = Suffix.drop_front(1);
  else if (Suffix.ends_with("u") || Suffix.ends_with("U"))
    Suffix = Suffix.drop_back(1);
  if (!Suffix.empty() && Suffix != "l" && Suffix != "L" && Suffix != "ll" && Suffix != "LL")
    return false;
  const StringRef Digits = Word.substr(0, SuffixAt);
  const auto AllOf = [](StringRef Text, auto Is) {
    return !Text.empty() && std::ranges::all_of(Text, Is);
  };
  if (Digits.size() > 2 && Digits[0] == '0' && (Digits[1] == 'x' || Digits[1] == 'X'))
    return AllOf(Digits.substr(2), isHexDigit);
  if (Digits.size() > 2 && Digits[0] == '0' && (Digits[1] == 'b' || Digits[1] == 'B'))
    return AllOf(Digits.substr(2), [](char C) { return C == '0' || C == '1'; });
  if (Digits.starts_with("0"))
    return AllOf(Digits, [](char C) { return C >= '0' && C <= '7'; });
  return AllOf(Digits, isDigit);
}

/// Arguments nested deeper than this are refused rather than followed.
constexpr unsigned MaxArgumentDepth = 64;

/// Reads a name as generated code calls it or casts to it, from the front of a text.
class NameReader {
public:
  explicit NameReader(StringRef Text) : Rest(Text) {}

  /// Whether the whole text is one name.
  bool readsWhole() { return takeName(0) && Rest.empty(); }

private:
  bool take(std::string_view Prefix) {
    if (!Rest.starts_with(Prefix))
      return false;
    Rest = Rest.substr(Prefix.size());
    return true;
  }

  StringRef peekWord() const {
    const auto End = std::ranges::find_if_not(Rest, [](char C) { return isAlnum(C) || C == '_'; });
    return Rest.substr(0, End - Rest.begin());
  }

  StringRef takeWord() {
    const StringRef Word = peekWord();
    Rest = Rest.substr(Word.size());
    return Word;
  }

  void skipBlanks() { Rest = Rest.substr(std::min(Rest.find_first_not_of(' '), Rest.size())); }

  static bool isArgumentKeyword(StringRef Word) {
    return std::ranges::find(ArgumentKeywords, Word) != std::end(ArgumentKeywords);
  }

  /// Identifiers between "::", perhaps one at the front, each perhaps with template arguments;
  /// blanks may stand between the pieces, as they may in C++.
  bool takeName(unsigned Depth) {
    skipBlanks();
    take("::");
    do {
      skipBlanks();
      if (!isCppIdentifier(takeWord()))
        return false;
      skipBlanks();
      if (take("<")) {
        if (!takeArguments(Depth + 1))
          return false;
        skipBlanks();
      }
    } while (take("::"));
    return true;
  }

  /// What follows a "<", up to and with its ">".
  bool takeArguments(unsigned Depth) {
    if (Depth > MaxArgumentDepth)
      return false;
    skipBlanks();
    if (take(">"))
      return true;
    do {
      if (!takeArgument(Depth))
        return false;
    } while (take(","));
    return take(">");
  }

  /// A number, a name, or words of a builtin type.
  bool takeArgument(unsigned Depth) {
    skipBlanks();
    if (take("-") || (!Rest.empty() && isDigit(Rest.front()))) {
      if (!isIntegerLiteral(takeWord()))
        return false;
    } else if (isArgumentKeyword(peekWord())) {
      SmallVector<StringRef, 3> Words;
      do {
        Words.push_back(takeWord());
        skipBlanks();
      } while (isArgumentKeyword(peekWord()));
      if (!isBuiltinArgument(Words))
        return false;
    } else if (!takeName(Depth)) {
      return false;
    }
    skipBlanks();
    return true;
  }

  StringRef Rest;
};

} // namespace

void checkCodeName(StringRef Name, const Record* Owner, StringRef What) {
  if (!NameReader(Name).readsWhole())
    PrintFatalError(Owner, What + " '" + Name + "' is not a valid C++ identifier");
}

} // namespace vorn
