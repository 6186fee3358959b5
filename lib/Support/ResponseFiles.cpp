// Reading response files and splitting them into arguments.

#include "vorn/Support/ResponseFiles.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/ConvertUTF.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/StringSaver.h"

#include <optional>
#include <string>

namespace vorn::cl {
namespace {

/// Ends the expansion of files that name each other.
constexpr unsigned MaxResponseFiles = 21;

bool isWhitespace(char C) { return C == '\0' || WhiteSpace.contains(C); }

bool isEscapable(char C) { return C == '\0' || StringRef("\\\"' ").contains(C); }

/// The text of the file in UTF-8, without a byte-order mark.
std::optional<std::string> readResponseFile(const char* Name) {
  const auto Buffer = MemoryBuffer::getFile(Name);
  if (!Buffer)
    return std::nullopt;

  const StringRef Text = (*Buffer)->getContents();
  if (const ArrayRef<char> Bytes(Text.data(), Text.size()); hasUTF16ByteOrderMark(Bytes)) {
    std::string Converted;
    if (!convertUTF16ToUTF8String(Bytes, Converted))
      return std::nullopt;
    return Converted;
  }
  constexpr StringRef UTF8Mark = "\xEF\xBB\xBF";
  return Text.substr(Text.starts_with(UTF8Mark) ? UTF8Mark.size() : 0).str();
}

} // namespace

void TokenizeGNUCommandLine(StringRef Text, StringSaver& Saver, SmallVectorImpl<const char*>& Args,
                            bool MarkEOLs) {
  std::string Token;
  const auto EndToken = [&] {
    if (!Token.empty())
      Args.push_back(Saver.save(Token));
    Token.clear();
  };

  std::optional<char> OpenQuote;
  for (size_t I = 0; I != Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\\' && I + 1 != Text.size() && isEscapable(Text[I + 1])) {
      Token += Text[++I];
    } else if (C == OpenQuote) {
      OpenQuote.reset();
    } else if (!OpenQuote && (C == '"' || C == '\'')) {
      OpenQuote = C;
    } else if (!OpenQuote && isWhitespace(C)) {
      EndToken();
      if (MarkEOLs && C == '\n')
        Args.push_back(nullptr);
    } else {
      Token += C;
    }
  }
  EndToken();
}

bool ExpandResponseFiles(StringSaver& Saver, Tokenizer Tokenize, SmallVectorImpl<const char*>& Args,
                         bool MarkEOLs) {
  bool AllRead = true;
  unsigned NumFiles = 0;
  for (size_t I = 0; I != Args.size();) {
    if (!Args[I] || Args[I][0] != '@') {
      ++I;
      continue;
    }
    if (++NumFiles > MaxResponseFiles)
      return false;

    const std::optional<std::string> Text = readResponseFile(Args[I] + 1);
    if (!Text) {
      AllRead = false;
      ++I;
      continue;
    }
    // The index stays, since the first of the new arguments may name a response file itself.
    SmallVector<const char*, 20> Tokens;
    Tokenize(*Text, Saver, Tokens, MarkEOLs);
    Args.insert(Args.erase(Args.begin() + I), Tokens.begin(), Tokens.end());
  }
  return AllRead;
}

} // namespace vorn::cl
