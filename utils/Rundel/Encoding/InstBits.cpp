// Reads the constants and the references among the bits of an encoding.

#include "Encoding/InstBits.h"

namespace vorn {

uint64_t getFixedOnes(const BitsInit* Bits) {
  uint64_t Value = 0;
  for (unsigned Bit = 0; Bit != Bits->getNumBits(); ++Bit)
    Value |= uint64_t{getFixedBit(Bits->getBit(Bit)) == true} << Bit;
  return Value;
}

bool refersToVariable(const Init* Bit, StringRef VarName) {
  const auto* Var = dyn_cast<VarInit>(Bit->getBitVar());
  return Var && StringRef(Var->getName()) == VarName;
}

PositionalOperands::PositionalOperands(const CGIOperandList& Operands, const Record* InstructionSet)
    : Operands(Operands), IsNamed(Operands.size()) {
  if (!InstructionSet->getValueAsBit("noNamedPositionallyEncodedOperands"))
    return;
  for (unsigned Index = 0; Index != Operands.size(); ++Index)
    IsNamed[Index] = Operands.TheDef->getValue(StringRef(Operands[Index].Name)) != nullptr;
}

std::optional<unsigned> PositionalOperands::next() {
  // Skipping ends at the number of operands, though it counts machine operands. Encodings in
  // existing descriptions depend on that.
  while (Counter < Operands.size() && (Operands.isFlatOperandNotEmitted(Counter) ||
                                       IsNamed[Operands.getSubOperandNumber(Counter).first]))
    ++Counter;
  if (Counter >= Operands.getNumFlatOperands())
    return std::nullopt;
  return Counter++;
}

} // namespace vorn
