// Reads a complex pattern from its record.

#include "Target/ComplexPattern.h"

#include "Target/ValueTypes.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

namespace vorn {
namespace {

bool appliesToComplexPatterns(SDNP Property) {
  return Property != SDNPCommutative && Property != SDNPAssociative && Property != SDNPOutGlue &&
         Property != SDNPInGlue;
}

} // namespace

ComplexPattern::ComplexPattern(const Record* R)
    : TheDef(R),
      Ty(getValueType(R->getValueAsDef("Ty"))),
      NumOperands(R->getValueAsInt("NumOperands")),
      SelectFunc(R->getValueAsString("SelectFunc")) {
  const std::vector<Record*> Roots = R->getValueAsListOfDefs("RootNodes");
  RootNodes.assign(Roots.begin(), Roots.end());

  for (const Record* PropertyRec : R->getValueAsListOfDefs("Properties")) {
    // An unknown name gives an empty optional, which the test below checks before reading the
    // value; unknown and inapplicable properties thus share one error.
    const std::optional<SDNP> Property = lookupSDNodeProperty(PropertyRec->getName());
    if (!Property || !appliesToComplexPatterns(*Property))
      PrintFatalError("Unsupported SD Node property '" + PropertyRec->getName() +
                      "' on ComplexPattern '" + R->getName() + "'!");
    // Property number 3 sets the bit of value 8, the one `hasProperty` tests. Listing a property
    // twice changes nothing, and numbers must stay below the width of `unsigned`.
    Properties |= 1u << *Property;
  }
}

} // namespace vorn
