// Names of the target's C++ code as the generated code spells them in a call or a cast.

#include "ISel/CodeNames.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>

namespace vorn {
namespace {

/// The words that may stand alone as a template argument, or together, as in `unsigned long`.
constexpr std::string_view ArgumentKeywords[] = {
    "bool", "char",    "char16_t", "char32_t", "char8_t", "double",   "false",   "float", "int",
    "long", "nullptr", "short",    "signed",   "true",    "unsigned", "wchar_t", "void"};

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

  /// Identifiers between "::", perhaps one at the front, each perhaps with template arguments.
  bool takeName(unsigned Depth) {
    take("::");
    do {
      if (!isCppIdentifier(takeWord()))
        return false;
      if (take("<") && !takeArguments(Depth + 1))
        return false;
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
      if (!isNumber(takeWord()))
        return false;
    } else if (isArgumentKeyword(peekWord())) {
      do {
        takeWord();
        skipBlanks();
      } while (isArgumentKeyword(peekWord()));
    } else if (!takeName(Depth)) {
      return false;
    }
    skipBlanks();
    return true;
  }

  static bool isNumber(StringRef Word) {
    if (Word.size() > 2 && Word[0] == '0' && (Word[1] == 'x' || Word[1] == 'X'))
      return std::ranges::all_of(Word.substr(2), [](char C) {
        return isDigit(C) || (toLower(C) >= 'a' && toLower(C) <= 'f');
      });
    return !Word.empty() && std::ranges::all_of(Word, isDigit);
  }

  StringRef Rest;
};

} // namespace

void checkCodeName(StringRef Name, const Record* Owner, StringRef What) {
  if (!NameReader(Name).readsWhole())
    PrintFatalError(Owner, What + " '" + Name + "' is not a valid C++ identifier");
}

} // namespace vorn
