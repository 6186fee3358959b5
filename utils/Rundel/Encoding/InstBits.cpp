// Reads the constants and the references among the bits of an encoding.

#include "Encoding/InstBits.h"

#include <algorithm>

namespace vorn {

uint64_t getFixedOnes(const BitsInit* Bits) {
  uint64_t Value = 0;
  for (unsigned Bit = 0; Bit != Bits->getNumBits(); ++Bit)
    Value |= uint64_t{getFixedBit(Bits->getBit(Bit)) == true} << Bit;
  return Value;
}

const StringInit* getVariableName(const Init* Bit) {
  const auto* Var = dyn_cast<VarInit>(Bit->getBitVar());
  return Var ? Var->getNameInit() : nullptr;
}

BitReferences::BitReferences(ArrayRef<const Init*> Bits) {
  Names.reserve(Bits.size());
  for (const Init* Bit : Bits) {
    const StringInit* Name = getVariableName(Bit);
    Names.push_back(Name);
    if (Name && std::ranges::find(Distinct, Name) == Distinct.end())
      Distinct.push_back(Name);
  }
}

const StringInit* BitReferences::find(StringRef Name) const {
  const auto Found = std::ranges::find_if(
      Distinct, [&](const StringInit* Known) { return StringRef(Known->getValue()) == Name; });
  return Found == Distinct.end() ? nullptr : *Found;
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
