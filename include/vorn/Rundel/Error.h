// Warnings and errors about the input, with or without a source location.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Support/SourceMgr.h"

namespace vorn {

class Record;

/// Owns the input file and everything it includes.
extern SourceMgr SrcMgr;

/// The number of errors reported at a list of locations. The run fails unless it stays 0.
extern unsigned ErrorsPrinted;

/// Prints the message at the first location, and a note at each further one.
void PrintWarning(ArrayRef<SMLoc> Locs, const Twine& Message);

// Every error is counted in `ErrorsPrinted`, and so fails the run once the action is over, unless
// it is printed with `PrintUncountedError` by a caller that fails the run in its own way.

/// Like the located warning, but counted. The run goes on.
void PrintError(ArrayRef<SMLoc> Locs, const Twine& Message);

/// Prints an error at a character of a source buffer.
void PrintError(const char* Loc, const Twine& Message);

/// Prints "warning:" and the message, with no blank between them.
void PrintWarning(const Twine& Message);

/// Prints "error:" and the message, with no blank between them.
void PrintError(const Twine& Message);

/// The same errors, left out of `ErrorsPrinted`.
void PrintUncountedError(const char* Loc, const Twine& Message);
void PrintUncountedError(const Twine& Message);

/// Prints the error, removes the unfinished output file and exits with status 1.
[[noreturn]] void PrintFatalError(const Twine& Message);
[[noreturn]] void PrintFatalError(ArrayRef<SMLoc> Locs, const Twine& Message);

/// Report at the locations of a record.
void PrintWarning(const Record* R, const Twine& Message);
void PrintError(const Record* R, const Twine& Message);
[[noreturn]] void PrintFatalError(const Record* R, const Twine& Message);

} // namespace vorn
