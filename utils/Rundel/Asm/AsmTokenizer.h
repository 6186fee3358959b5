// Cuts an assembly string into the pieces that the matcher compares with parsed operands.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

namespace vorn {

class Record;

/// The settings of one `AsmParserVariant` record.
struct AsmVariantInfo {
  explicit AsmVariantInfo(const Record* Def);

  const Record* TheDef;
  StringRef CommentDelimiter;
  StringRef RegisterPrefix;
  StringRef TokenizingCharacters;
  StringRef SeparatorCharacters;
  StringRef BreakCharacters;
  int AsmVariantNo;
};

/// Literal text or a reference to an operand. It is never empty.
struct AsmStringToken {
  StringRef Text;
  bool IsIsolated; ///< It is not glued to a neighbour, and so may name a register.
};

/// The tokens of a flattened string, as views into it. Errors are fatal and reported at `Owner`.
SmallVector<AsmStringToken, 8> tokenizeAsmString(StringRef AsmString, const AsmVariantInfo& Variant,
                                                 const Record* Owner);

} // namespace vorn
