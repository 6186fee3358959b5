// The names of ARM architectures, which spell out instruction set, byte order and version:
// thumbebv7m, armv7eb, aarch64_be.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn::ARM {

enum class ISA { Invalid, Arm, Thumb, AArch64 };
enum class Endian { Invalid, Little, Big };
enum class Profile { None, A, R, M };

/// The version within `Name` ("v7m" in "thumbebv7m"), the whole name if it states none, or the
/// empty text if it is malformed.
StringRef getCanonicalArchName(StringRef Name);

/// The position of the architecture in the table of known ones; 0 if it is not known.
unsigned parseArch(StringRef Name);

ISA parseArchISA(StringRef Name);
Endian parseArchEndian(StringRef Name);
Profile parseArchProfile(StringRef Name);

/// The major version; 0 if the architecture is not known.
unsigned parseArchVersion(StringRef Name);

} // namespace vorn::ARM
