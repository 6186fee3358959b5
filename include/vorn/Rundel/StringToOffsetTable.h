// Many strings written as one character array, each known by its offset.

#pragma once

#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

#include <string>

namespace vorn {

/// Concatenates distinct strings. Only whole strings are shared, not their tails.
class StringToOffsetTable {
public:
  /// The offset of `Str`, which is appended if it is new.
  unsigned GetOrAddStringOffset(StringRef Str, bool AppendZero = true);

  /// Writes all strings as one string literal over several lines, without a final line break.
  void EmitString(raw_ostream& OS) const;

  /// Writes all strings as a list of character constants.
  void EmitCharArray(raw_ostream& OS) const;

private:
  StringMap<unsigned> Offsets;
  std::string AggregateString;
};

} // namespace vorn
