// The byte code that the generated `decodeInstruction` interprets, and its text.
//
// Numbers are ULEB128. A skip is two bytes, low one first: how far to jump, from the byte after it,
// when the entry's test fails.

#pragma once

#include "EmitterSupport.h"
#include "Encoding/DecoderOperands.h"
#include "Encoding/FilterChooser.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/Support/FormattedStream.h"

#include <cstdint>
#include <vector>

namespace vorn {

/// The first byte of an entry, with what follows it.
enum DecoderOpcode : uint8_t {
  OPC_ExtractField = 1, ///< Start byte, length byte.
  OPC_FilterValue,      ///< Value, skip.
  OPC_CheckField,       ///< Start byte, length byte, value, skip.
  OPC_CheckPredicate,   ///< Predicate index, skip.
  OPC_Decode,           ///< Instruction, decoder index.
  OPC_TryDecode,        ///< Instruction, decoder index, skip.
  OPC_SoftFail,         ///< Positive mask, negative mask.
  OPC_Fail,
};

using DecoderTable = std::vector<uint8_t>;

/// Builds tables, one after the other, and collects the texts that all of them refer to.
///
/// Where a failed test goes on is not known when it is written. Its skip waits as a fixup in the
/// innermost scope until that is resolved or merged into the enclosing one.
class DecoderTableInfo {
public:
  /// A table that outgrows its skips is a fatal error at `TargetRec`.
  DecoderTableInfo(const Record* TargetRec, const DecoderSyntax& Syntax)
      : TargetRec(TargetRec), Syntax(Syntax) {}

  const DecoderSyntax& getSyntax() const { return Syntax; }

  /// The table for a whole tree, in which every failure ends at a last `OPC_Fail`.
  DecoderTable buildTable(const FilterChooser& Root);

  void addOpcode(DecoderOpcode Opcode) { Table.push_back(Opcode); }
  void addNumber(uint64_t Value);
  void addRun(BitRun Run, const Record* Def);
  /// Appends an open skip and returns its position.
  unsigned addSkip();
  /// Makes an existing skip, or a new one, wait in the innermost scope.
  void addFixup(unsigned Skip) { FixupStack.back().push_back(Skip); }
  void addFixup() { addFixup(addSkip()); }

  /// Makes skips lead to the next entry.
  void resolveTableFixups(ArrayRef<unsigned> Skips);

  void openScope() { FixupStack.emplace_back(); }
  /// Closes the innermost scope; its failures go on at the next entry.
  void resolveScope();
  /// Closes the innermost scope; its failures become those of the enclosing one.
  void mergeScope();

  NumberedTexts Predicates;
  NumberedTexts Decoders;
  /// The instructions that the tables decode, whose methods `decodeToMCInst` calls.
  std::vector<const DecodableInst*> Decoded;

private:
  using FixupList = std::vector<unsigned>;

  const Record* TargetRec;
  const DecoderSyntax& Syntax;
  DecoderTable Table;
  std::vector<FixupList> FixupStack;
};

[[noreturn]] void reportTooWideForDecoderTable(const Record* Def);

/// A run whose start or length does not fit a byte is a fatal error at the instruction `Def`.
void checkFitsDecoderTable(BitRun Run, const Record* Def);

/// Writes the entries of a table, a commented line each.
void emitDecoderTable(const DecoderTable& Table, ArrayRef<const CodeGenInstruction*> Instructions,
                      formatted_raw_ostream& OS);

} // namespace vorn
