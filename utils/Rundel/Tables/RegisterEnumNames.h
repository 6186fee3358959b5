// The names that the register information declares in a namespace of its own, which the outputs
// included beside it, instruction information and subtarget, must not declare there again.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <string>
#include <vector>

namespace vorn {

class CodeGenRegBank;
class CodeGenTarget;
class NameScope;
class RecordKeeper;

/// Enters into `Scope` what the register information declares in the namespace `Namespace` (within
/// `vorn`, which the empty name stands for): the registers between `NoRegister` and
/// `NUM_TARGET_REGS`, the numbers and objects of the classes, the alternate name indices and the
/// sub-register indices between `NoSubRegister` and `NUM_TARGET_SUBREGS`, each part where it is
/// written. The output's own entries come first. The names of records (registers, alternate name
/// indices, declared indices) are looked up, not entered, as no other record can have them; so the
/// scope serves afterwards to look up the names of other records only. The registers of tuples are
/// made, not read, and are entered. `MadeUp`, if given, gets the names that it entered, which no
/// record need have.
void declareRegisterNames(const CodeGenTarget& Target, const CodeGenRegBank& Bank,
                          StringRef Namespace, NameScope& Scope,
                          std::vector<std::string>* MadeUp = nullptr);

/// The register bank of `Target` when the register enumerations are written in `Namespace`, and
/// so may meet what another output declares there; else null. Looks for that in the records
/// first, and builds the bank only then.
const CodeGenRegBank* getBankWritingIn(const CodeGenTarget& Target, const RecordKeeper& Records,
                                       StringRef Namespace);

/// Whether a record of this name could meet a name of the register enumerations that no record
/// has: a fixed entry, the number or object of a class, or an index, class or tuple register made
/// up by joining names with '_'. Records meet no other record's name. Outputs that need no
/// registers build their bank, and meet its errors, only then.
bool mayMeetMadeUpName(StringRef Name);

/// Ends the run if a subtarget feature, which the subtarget enumerates in the namespace of the
/// target, has a name that the register information declares there.
void checkFeatureNames(const CodeGenTarget& Target, const RecordKeeper& Records);

} // namespace vorn
