// Positions in the source text that a SourceMgr holds.

#pragma once

#include <cassert>

namespace vorn {

/// A character in one of the source buffers. The default location is invalid: it means "nowhere".
class SMLoc {
public:
  constexpr SMLoc() = default;

  static constexpr SMLoc fromPointer(const char* Pointer) {
    SMLoc Loc;
    Loc.Pointer = Pointer;
    return Loc;
  }

  constexpr bool isValid() const { return Pointer != nullptr; }
  constexpr const char* pointer() const { return Pointer; }

  friend constexpr bool operator==(SMLoc, SMLoc) = default;

private:
  const char* Pointer = nullptr;
};

/// The characters from `Start` up to, but not including, `End`.
struct SMRange {
  SMLoc Start;
  SMLoc End;

  SMRange() = default;
  SMRange(SMLoc Start, SMLoc End) : Start(Start), End(End) {
    assert(Start.isValid() == End.isValid() &&
           "Start and end should either both be valid or both be invalid!");
  }

  bool isValid() const { return Start.isValid(); }
};

} // namespace vorn
