// -gen-asm-matcher: the pieces of the section GET_MATCHER_IMPLEMENTATION, and what they share.

#pragma once

#include "Asm/AsmMatcherInfo.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/Rundel/StringToOffsetTable.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>
#include <string>
#include <vector>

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

/// The positions at which a matchable has a class with a custom parser.
struct OperandMatchEntry {
  const MatchableInfo* Matchable;
  const ClassInfo* Class;
  uint32_t OperandMask;
};

/// The type of a set of features.
const char* getFeatureMaskType(const AsmMatcherInfo& Info);

/// The type of a table column that holds a `MatchClassKind`.
const char* getMatchClassType(const AsmMatcherInfo& Info);

/// The features as an expression: "Feature_A|Feature_B", or "0".
std::string getFeatureMask(ArrayRef<const SubtargetFeatureInfo*> Features);

/// Writes `applyMnemonicAliases` if there are any, and returns whether it did.
bool emitMnemonicAliases(const AsmMatcherInfo& Info, raw_ostream& OS);

/// Writes the table and the functions that turn parsed operands into machine operands, and gives
/// each matchable its `ConversionSignature`.
void emitConvertFuncs(AsmMatcherInfo& Info, raw_ostream& OS);

/// Writes `MatchClassKind` and the functions that test an operand against a class.
void emitMatchClasses(const AsmMatcherInfo& Info, raw_ostream& OS);

/// Writes a table of matchables for each variant, and the functions that search them.
void emitMatcher(const AsmMatcherInfo& Info, const MnemonicTable& Mnemonics, bool AliasesWritten,
                 raw_ostream& OS);

/// Sorted by mnemonic; empty if no matchable needs a custom parser.
std::vector<OperandMatchEntry> collectOperandMatchInfo(const AsmMatcherInfo& Info);

/// Writes the entries as a table, and the functions that call the custom parsers.
void emitCustomOperandParsing(const AsmMatcherInfo& Info, ArrayRef<OperandMatchEntry> Entries,
                              const MnemonicTable& Mnemonics, raw_ostream& OS);

} // namespace vorn
