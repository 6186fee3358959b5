// Pattern operands that a target matches with a function of its own, such as addressing modes.

#pragma once

#include "Target/SDNodeProperties.h"
#include "vorn/CodeGen/MachineValueType.h"

#include <string>
#include <vector>

namespace vorn {

class Record;

/// The view of one `ComplexPattern` record.
class ComplexPattern {
public:
  explicit ComplexPattern(const Record* R);

  const Record* getRecord() const { return TheDef; }

  MVT::SimpleValueType getType() const { return Ty; }

  /// The number of operands that the selection function produces.
  unsigned getNumOperands() const { return NumOperands; }

  const std::string& getSelectFunc() const { return SelectFunc; }

  /// The nodes at which the pattern may be tried as the root.
  const std::vector<const Record*>& getRootNodes() const { return RootNodes; }

  bool hasProperty(SDNP Property) const { return Properties & (1u << Property); }
  /// One bit for each property, at the property's number.
  unsigned getProperties() const { return Properties; }

private:
  const Record* TheDef;
  MVT::SimpleValueType Ty;
  unsigned NumOperands;
  std::string SelectFunc;
  std::vector<const Record*> RootNodes;
  unsigned Properties = 0;
};

} // namespace vorn
