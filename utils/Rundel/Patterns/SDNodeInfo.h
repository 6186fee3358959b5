// The descriptions of the selection nodes that patterns are written with.

#pragma once

#include "Patterns/SDTypeConstraint.h"
#include "Target/SDNodeProperties.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/CodeGen/MachineValueType.h"

#include <string>
#include <vector>

namespace vorn {

class Record;

/// The constraints of the type profiles read so far, by profile record.
using TypeProfileConstraints = DenseMap<const Record*, std::vector<SDTypeConstraint>>;

/// The view of one `SDNode` record.
class SDNodeInfo {
public:
  /// Reads the constraints of the node's type profile unless `Profiles` knows them already.
  SDNodeInfo(const Record* R, TypeProfileConstraints& Profiles);

  const Record* getRecord() const { return Def; }
  const std::string& getEnumName() const { return EnumName; }
  const std::string& getSDClassName() const { return SDClassName; }
  bool hasProperty(SDNP Property) const { return Properties & (1u << Property); }
  /// One bit for each property, at the property's number.
  unsigned getProperties() const { return Properties; }
  unsigned getNumResults() const { return NumResults; }

  /// Negative if the node takes any number of operands.
  int getNumOperands() const { return NumOperands; }
  bool acceptsNumOperands(unsigned Count) const {
    return NumOperands < 0 || static_cast<unsigned>(NumOperands) == Count;
  }

  const std::vector<SDTypeConstraint>& getTypeConstraints() const { return TypeConstraints; }

  /// The type that the constraints fix for the result of a node that has just one, else
  /// `MVT::Other`.
  MVT::SimpleValueType getKnownType(unsigned ResNo) const;

private:
  const Record* Def;
  std::string EnumName;
  std::string SDClassName;
  unsigned Properties = 0;
  unsigned NumResults;
  int NumOperands;
  std::vector<SDTypeConstraint> TypeConstraints;
};

} // namespace vorn
