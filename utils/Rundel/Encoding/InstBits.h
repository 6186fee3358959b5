// How the bits of an instruction's "Inst" field refer to its operands. The encoder and the decoder
// must read them alike.

#pragma once

#include "Target/CGIOperandList.h"
#include "vorn/ADT/SmallVector.h"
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

/// The fields that the bits of an encoding refer to, worked out once so that each operand's bits
/// are found by comparing names as values rather than as text: names are unique values, so two
/// bits refer to the same field exactly when their names are equal.
class BitReferences {
public:
  explicit BitReferences(ArrayRef<const Init*> Bits);

  /// The name that some bit refers to and that reads `Name`; null if no bit refers to it.
  const StringInit* find(StringRef Name) const;

  /// The name of the field that each bit is or is a bit of, null for a bit that is neither; by
  /// bit position.
  ArrayRef<const StringInit*> getNames() const { return Names; }

  /// Which bit of the field each bit of the encoding is, where it is one; by bit position.
  ArrayRef<unsigned> getFieldBits() const { return FieldBits; }

  /// Which bit of the field `Name` the bit at `Position` is; -1 if it is none of them.
  int64_t getFieldBit(const StringInit* Name, unsigned Position) const {
    return Names[Position] == Name ? int64_t{FieldBits[Position]} : -1;
  }

private:
  // Most words have at most 64 bits, and name few fields.
  SmallVector<const StringInit*, 64> Names;
  SmallVector<unsigned, 64> FieldBits;
  SmallVector<const StringInit*, 8> Distinct; ///< In order of first use.
};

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
