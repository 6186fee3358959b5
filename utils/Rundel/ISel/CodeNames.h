// Names of the target's C++ code, which the generated code calls or casts to.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn {

class Record;

/// A fatal error at `Owner` unless the generated code can call or cast to `Name`: identifiers
/// between "::", perhaps one "::" at the front, each perhaps with template arguments, which are
/// numbers, such names, or words of a builtin type, as in `Base<4>::select<unsigned int, Mode::A>`.
void checkCodeName(StringRef Name, const Record* Owner, StringRef What);

} // namespace vorn
