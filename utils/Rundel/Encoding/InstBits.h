// How the bits of an instruction's "Inst" field refer to its operands. The encoder and the decoder
// must read them alike.

#pragma once

#include "Target/CGIOperandList.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {

/// The value of a bit that is the constant 0 or 1.
inline std::optional<bool> getFixedBit(const Init* Bit) {
  const auto* Fixed = dyn_cast<BitInit>(Bit);
  return Fixed ? std::optional(Fixed->getValue()) : std::nullopt;
}

/// The number whose bits are set where `Bits`, at most 64 of them, are the constant 1.
uint64_t getFixedOnes(const BitsInit* Bits);

/// Whether `Bit` is the field `VarName` itself or one of its bits; `Bit->getBitNum()` tells which.
bool refersToVariable(const Init* Bit, StringRef VarName);

/// Whether a field of an instruction waits for an operand to give it a value.
inline bool isOperandField(const RecordVal& Field) {
  return !Field.hasFieldPrefix() && !Field.getValue()->isComplete();
}

/// Hands out machine operands, in order, to the fields that are not named like an operand.
class PositionalOperands {
public:
  /// `InstructionSet` says whether operands that some field names are passed over.
  PositionalOperands(const CGIOperandList& Operands, const Record* InstructionSet);

  /// The next flat operand number, if any is left.
  std::optional<unsigned> next();

private:
  const CGIOperandList& Operands;
  std::vector<bool> IsNamed; ///< By operand index.
  unsigned Counter = 0;
};

} // namespace vorn
