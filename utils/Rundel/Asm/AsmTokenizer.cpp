// Cuts an assembly string into tokens by the character sets of an assembler variant.

#include "Asm/AsmTokenizer.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

namespace vorn {
namespace {

/// One pass over one string.
class Tokenizer {
public:
  Tokenizer(StringRef Text, const AsmVariantInfo& Variant, const Record* Owner)
      : Text(Text), Variant(Variant), Owner(Owner) {}

  SmallVector<AsmStringToken, 8> run() && {
    for (; Pos != Text.size(); ++Pos)
      scanCharacter(Text[Pos]);
    finishToken(IsIsolated);
    return std::move(Tokens);
  }

private:
  /// A character that the variant lists loses any other meaning, also a backslash or a dollar sign.
  void scanCharacter(char C) {
    if (Variant.BreakCharacters.contains(C)) {
      finishToken(false);
      InTok = true;
    } else if (Variant.TokenizingCharacters.contains(C)) {
      finishToken(IsIsolated);
      takeThrough(Pos);
      IsIsolated = true;
    } else if (Variant.SeparatorCharacters.contains(C)) {
      finishToken(IsIsolated);
      Prev = Pos + 1;
      IsIsolated = true;
    } else if (C == '\\') {
      scanEscape();
    } else if (C == '$') {
      scanOperand();
    } else {
      InTok = true;
    }
  }

  void scanEscape() {
    finishToken(false);
    if (++Pos == Text.size())
      PrintFatalError(Owner, "Non-supported escaped character found in instruction '" +
                                 Owner->getName() + "'!");
    takeThrough(Pos);
  }

  /// Without braces the name ends like any other token, and a dollar sign alone makes none.
  void scanOperand() {
    finishToken(false);
    Prev = Pos;
    if (!Text.substr(Pos).starts_with("${"))
      return;
    const size_t Close = Text.find('}', Pos);
    if (Close == StringRef::npos)
      PrintFatalError(Owner, "Reached end of string before terminating curly brace in '" +
                                 Owner->getName() + "'");
    takeThrough(Close);
  }

  /// Ends the pending token, if there is one, before the current character.
  void finishToken(bool Isolated) {
    if (InTok)
      addToken(Prev, Pos, Isolated);
  }

  /// Makes a token of the characters from the current one to `Last`, and moves there.
  void takeThrough(size_t Last) {
    addToken(Pos, Last + 1, IsIsolated);
    Pos = Last;
  }

  void addToken(size_t Begin, size_t End, bool Isolated) {
    Tokens.push_back({Text.slice(Begin, End), Isolated});
    Prev = End;
    InTok = false;
    IsIsolated = false;
  }

  const StringRef Text;
  const AsmVariantInfo& Variant;
  const Record* const Owner;

  SmallVector<AsmStringToken, 8> Tokens;
  size_t Pos = 0;
  size_t Prev = 0;        ///< Where the pending token begins.
  bool InTok = false;     ///< Whether a token is pending.
  bool IsIsolated = true; ///< Whether the next token is apart from the one before it.
};

} // namespace

AsmVariantInfo::AsmVariantInfo(const Record* Def)
    : TheDef(Def),
      CommentDelimiter(Def->getValueAsString("CommentDelimiter")),
      RegisterPrefix(Def->getValueAsString("RegisterPrefix")),
      TokenizingCharacters(Def->getValueAsString("TokenizingCharacters")),
      SeparatorCharacters(Def->getValueAsString("SeparatorCharacters")),
      BreakCharacters(Def->getValueAsString("BreakCharacters")),
      AsmVariantNo(static_cast<int>(Def->getValueAsInt("Variant"))) {}

SmallVector<AsmStringToken, 8> tokenizeAsmString(StringRef AsmString, const AsmVariantInfo& Variant,
                                                 const Record* Owner) {
  return Tokenizer(AsmString, Variant, Owner).run();
}

} // namespace vorn
