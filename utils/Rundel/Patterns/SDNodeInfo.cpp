// Reads a selection node, with its properties and its type profile, from its record.

#include "Patterns/SDNodeInfo.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <optional>

namespace vorn {

SDNodeInfo::SDNodeInfo(const Record* R, TypeProfileConstraints& Profiles)
    : Def(R), EnumName(R->getValueAsString("Opcode")), SDClassName(R->getValueAsString("SDClass")) {
  const Record* Profile = R->getValueAsDef("TypeProfile");
  NumResults = Profile->getValueAsInt("NumResults");
  NumOperands = Profile->getValueAsInt("NumOperands");

  for (const Record* PropertyDef : R->getValueAsListOfDefs("Properties")) {
    // The lookup also knows SDNPWantRoot and SDNPWantParent, but a node may not carry them; they
    // end the run like an unknown name.
    const std::optional<SDNP> Property = lookupSDNodeProperty(PropertyDef->getName());
    if (!Property || *Property == SDNPWantRoot || *Property == SDNPWantParent)
      PrintFatalError("Unknown SD Node property '" + PropertyDef->getName() + "' on node '" +
                      R->getName() + "'!");
    // The property's number is its bit position, which hasProperty relies on.
    Properties |= 1u << *Property;
  }

  // Most nodes share a profile with others, such as that of all binary integer operations.
  auto [Known, IsNew] = Profiles.try_emplace(Profile);
  // A new entry starts out empty and is filled here once. A profile without constraints is also
  // known from then on.
  if (IsNew)
    for (const Record* Constraint : Profile->getValueAsListOfDefs("Constraints"))
      Known->second.emplace_back(Constraint);
  // This is a copy, because a later insertion into the DenseMap may move the vectors it holds.
  TypeConstraints = Known->second;
}

MVT::SimpleValueType SDNodeInfo::getKnownType(unsigned ResNo) const {
  // With exactly one result, operand number 0 means that result, and the children start at 1. The
  // loop below depends on this.
  if (NumResults != 1 || ResNo != 0)
    return MVT::Other;
  // The first constraint that fixes a type for operand 0 wins; kinds that merely restrict it, such
  // as SDTCisInt, are passed over.
  for (const SDTypeConstraint& Constraint : TypeConstraints) {
    if (Constraint.OperandNo != 0)
      continue;
    if (Constraint.ConstraintType == SDTypeConstraint::SDTCisVT)
      return Constraint.VT;
    if (Constraint.ConstraintType == SDTypeConstraint::SDTCisPtrTy)
      return MVT::iPTR;
  }
  return MVT::Other;
}

} // namespace vorn
