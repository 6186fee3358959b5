// Machine value types as records give them and as generated code spells them.

#pragma once

#include "vorn/CodeGen/MachineValueType.h"

#include <string>

namespace vorn {

class Record;

/// The type that a `ValueType` record names. A "Value" that does not fit a byte is a fatal error.
/// Any other that is no type's number gives an unknown type: of no kind, without a size, and
/// harmless until its name is asked for.
MVT::SimpleValueType getValueType(const Record* Rec);

/// The enumerator of a type, such as "MVT::i32". An unknown type is a fatal error at its record.
const std::string& getEnumName(MVT::SimpleValueType VT);

/// The expression by which generated code obtains a type: the enumerator, except for `Other` and
/// the pointer types.
std::string getName(MVT::SimpleValueType VT);

} // namespace vorn
