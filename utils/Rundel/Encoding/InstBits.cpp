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

BitReferences::BitReferences(ArrayRef<const Init*> Bits)
    : Names(Bits.size(), nullptr), FieldBits(Bits.size(), 0) {
  const StringInit* Previous = nullptr;
  for (size_t Position = 0; Position != Bits.size(); ++Position) {
    const Init* Whole = Bits[Position];
    if (const auto* Part = dyn_cast<VarBitInit>(Whole)) {
      Whole = Part->getBitVar();
      FieldBits[Position] = Part->getBitNum();
    }
    const auto* Var = dyn_cast<VarInit>(Whole);
    if (!Var)
      continue;
    const StringInit* Name = Names[Position] = Var->getNameInit();
    // The bits of a field mostly lie side by side.
    if (Name != Previous && std::ranges::find(Distinct, Name) == Distinct.end())
      Distinct.push_back(Name);
    Previous = Name;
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
