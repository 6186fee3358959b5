// -gen-asm-matcher: the pieces of the section GET_MATCHER_IMPLEMENTATION, and what they share.

#pragma once

#include "Asm/AsmMatcherInfo.h"
#include "Asm/MnemonicTable.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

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
