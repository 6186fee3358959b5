// How the fixed-length decoder rebuilds an instruction's operands from the bits of its word.

#pragma once

#include "Target/CodeGenTarget.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn {

/// What differs between targets in the code of a decoder.
struct DecoderSyntax {
  StringRef FeatureNamespace;
  StringRef CheckPrefix; ///< Before a call of a decoder method; opens an `if` on its failure.
  StringRef CheckSuffix; ///< After the call; closes the condition.
};

/// Consecutive bits of the word that are consecutive bits of an operand.
struct FieldSlice {
  unsigned Start;
  unsigned Width;
  unsigned Offset; ///< The bit of the operand that the lowest bit of the slice supplies.
};

/// One step of decoding: a value gathered from slices and handed to a decoder method. Without
/// slices, the method decodes the whole instruction.
struct OperandInfo {
  SmallVector<FieldSlice, 2> Slices;
  std::string Decoder; ///< Empty if the value is a plain immediate.
  /// False if the word may still be another instruction when the method refuses it.
  bool IsComplete = true;
};

using OperandInfoList = std::vector<OperandInfo>;

/// The steps that decode an instruction; nothing if its "Inst" says nothing about any bit.
std::optional<OperandInfoList> populateInstruction(const CodeGenTarget& Target,
                                                   const CodeGenInstruction& Inst);

/// The statements that perform the steps, as the body of a case of `decodeToMCInst`.
std::string getDecoderText(const OperandInfoList& Operands, const DecoderSyntax& Syntax);

} // namespace vorn
