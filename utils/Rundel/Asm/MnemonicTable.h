// The string in which the tables of the assembly matcher find their mnemonics.

#pragma once

#include "Asm/MatchableInfo.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/Rundel/StringToOffsetTable.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {

/// The mnemonics of all matchables in one string, each behind a byte that holds its length.
class MnemonicTable {
public:
  explicit MnemonicTable(ArrayRef<MatchableInfo*> Matchables);

  /// The type of a table column that holds offsets.
  const char* getOffsetType() const;

  /// Writes the string as the variable `MnemonicTable`.
  void emit(raw_ostream& OS) const;
  /// Writes the offset of a mnemonic, and its text as a comment.
  void emitOffset(StringRef Mnemonic, raw_ostream& OS) const;
  /// Writes the member function that reads the offset in a table row.
  static void emitAccessor(raw_ostream& OS);
  /// Writes the assertion that the row `it` has the statement's mnemonic. It holds only where every
  /// statement has one; otherwise all rows are tried.
  static void emitAssertion(raw_ostream& OS);

private:
  StringToOffsetTable Strings;
  StringMap<unsigned> Offsets;
  unsigned MaxOffset = 0;
};

} // namespace vorn
