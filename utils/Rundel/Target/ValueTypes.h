// Machine value types as records give them and as generated code spells them.

#pragma once

#include "vorn/CodeGen/MachineValueType.h"

#include <string>

namespace vorn {

class Record;

/// The type that a `ValueType` record names. A "Value" that is no type's number is a fatal error,
/// so every type met further on has a name.
MVT::SimpleValueType getValueType(const Record* Rec);

/// The enumerator of a type, such as "MVT::i32".
std::string getEnumName(MVT::SimpleValueType VT);

/// The expression by which generated code obtains a type: the enumerator, except for `Other` and
/// the pointer types.
std::string getName(MVT::SimpleValueType VT);

} // namespace vorn
