// The names of the consumer's methods that a description gives as text, and that the output calls.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn {

class Record;

/// Ends the run with an error at `Owner` unless `Name`, the text of its field `Field`, can be
/// called as a method: an identifier, perhaps followed by template arguments, as in "printImm<8>".
void checkMethodName(StringRef Name, const Record* Owner, StringRef Field);

} // namespace vorn
