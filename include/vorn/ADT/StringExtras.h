// Small helpers for taking text apart and putting it together.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace vorn {

class raw_ostream;

/// ASCII character classes that take any char, also a negative one.
constexpr bool isDigit(char C) { return C >= '0' && C <= '9'; }
constexpr bool isUpper(char C) { return C >= 'A' && C <= 'Z'; }
constexpr bool isLower(char C) { return C >= 'a' && C <= 'z'; }
constexpr bool isAlpha(char C) { return isUpper(C) || isLower(C); }
constexpr bool isAlnum(char C) { return isAlpha(C) || isDigit(C); }
constexpr bool isPrint(char C) { return C >= ' ' && C <= '~'; }
constexpr char toLower(char C) { return isUpper(C) ? static_cast<char>(C - 'A' + 'a') : C; }
constexpr char toUpper(char C) { return isLower(C) ? static_cast<char>(C - 'a' + 'A') : C; }

inline constexpr StringRef WhiteSpace = " \t\n\v\f\r";

/// The first run of characters that are not delimiters, and all that follows it. The token is empty
/// when only delimiters are left.
std::pair<StringRef, StringRef> getToken(StringRef Source, StringRef Delimiters = WhiteSpace);

/// Appends every token of Source to Out.
void SplitString(StringRef Source, SmallVectorImpl<StringRef>& Out,
                 StringRef Delimiters = WhiteSpace);

inline std::string itostr(int64_t N) { return std::to_string(N); }
inline std::string utostr(uint64_t N) { return std::to_string(N); }
/// N in upper-case hexadecimal, without a prefix.
std::string utohexstr(uint64_t N);

/// Goes in front of each item of a list, and writes nothing in front of the first:
///
///     ListSeparator Comma;
///     for (const Record* R : Defs)
///       OS << Comma << R->getName();
class ListSeparator {
public:
  explicit ListSeparator(StringRef Separator = ", ") : Separator(Separator) {}

  /// The text for the next item.
  StringRef next() { return std::exchange(Pending, Separator); }

private:
  StringRef Separator;
  StringRef Pending;
};

raw_ostream& operator<<(raw_ostream& OS, ListSeparator& Separator);

/// The texts of Items with Separator between them. TextOf gives an item's text; it may be a pointer
/// to a member: `join(Defs, ", ", &Record::getName)`.
template <typename Range, typename Projection = std::identity>
std::string join(Range&& Items, StringRef Separator, Projection TextOf = {}) {
  std::string Result;
  ListSeparator Between(Separator);
  for (auto&& Item : Items) {
    Result += Between.next();
    Result += std::invoke(TextOf, Item);
  }
  return Result;
}

} // namespace vorn
