// -gen-asm-matcher: the pieces of the section GET_MATCHER_IMPLEMENTATION, and what they share.

#pragma once

#include "Asm/AsmMatcherInfo.h"
#include "Asm/ConversionTable.h"
#include "Asm/MnemonicTable.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/Rundel/StringMatcher.h"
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

/// For each variant, and then for all of them, each mnemonic that an alias replaces with the code
/// that replaces it.
using MnemonicAliasCode = std::vector<std::vector<StringMatcher::StringPair>>;

/// Checks the mnemonic aliases and works out their code; empty if there are none.
MnemonicAliasCode getMnemonicAliasCode(const AsmMatcherInfo& Info);

/// Writes `applyMnemonicAliases`.
void emitMnemonicAliases(const AsmMatcherInfo& Info, const MnemonicAliasCode& Code,
                         raw_ostream& OS);

/// Writes `MatchClassKind` and the functions that test an operand against a class.
void emitMatchClasses(const AsmMatcherInfo& Info, raw_ostream& OS);

/// A fatal error if the table cannot number the instructions of the matchables.
void checkOpcodesFit(const AsmMatcherInfo& Info);

/// Writes a table of matchables for each variant, and the functions that search them. Each
/// matchable has its `ConversionSignature`.
void emitMatcher(const AsmMatcherInfo& Info, const MnemonicTable& Mnemonics, bool AliasesWritten,
                 raw_ostream& OS);

/// Sorted by mnemonic; empty if no matchable needs a custom parser.
std::vector<OperandMatchEntry> collectOperandMatchInfo(const AsmMatcherInfo& Info);

/// Writes the entries as a table, and the functions that call the custom parsers.
void emitCustomOperandParsing(const AsmMatcherInfo& Info, ArrayRef<OperandMatchEntry> Entries,
                              const MnemonicTable& Mnemonics, raw_ostream& OS);

} // namespace vorn
