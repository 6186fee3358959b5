// Tokens, hexadecimal text and list separators.

#include "vorn/ADT/StringExtras.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/Support/raw_ostream.h"

#include <charconv>

namespace vorn {

// Cuts tokens off the front of a text and writes numbers in hexadecimal. SplitString feeds the
// rest that getToken returns back into it until an empty token says that only delimiters, or
// nothing, remain.
std::pair<StringRef, StringRef> getToken(StringRef Source, StringRef Delimiters) {
  const size_t Start = Source.find_first_not_of(Delimiters);
  const size_t End = Source.find_first_of(Delimiters, Start);
  return {Source.slice(Start, End), Source.substr(End)};
}

void SplitString(StringRef Source, SmallVectorImpl<StringRef>& Out, StringRef Delimiters) {
  while (true) {
    const auto [Token, Rest] = getToken(Source, Delimiters);
    if (Token.empty())
      return;
    Out.push_back(Token);
    Source = Rest;
  }
}

std::string utohexstr(uint64_t N) {
  // Sixteen digits of four bits each hold any 64-bit value, so the conversion cannot run out of
  // room.
  char Digits[16];
  const char* End = std::to_chars(std::begin(Digits), std::end(Digits), N, 16).ptr;
  return StringRef(Digits, End - Digits).upper();
}

raw_ostream& operator<<(raw_ostream& OS, ListSeparator& Separator) {
  return OS << Separator.next();
}

} // namespace vorn
