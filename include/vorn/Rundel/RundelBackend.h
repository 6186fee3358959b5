// The banner that opens generated files.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {

/// Writes a framed comment that shows `Desc` and warns against editing the file.
void emitSourceFileHeader(StringRef Desc, raw_ostream& OS);

} // namespace vorn
