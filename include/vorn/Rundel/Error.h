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

/// Like the located warning, but counted in `ErrorsPrinted`. The run goes on.
void PrintError(ArrayRef<SMLoc> Locs, const Twine& Message);

/// Prints an error at a character of a source buffer, without counting it.
void PrintError(const char* Loc, const Twine& Message);

/// Prints "warning:" and the message, with no blank between them.
void PrintWarning(const Twine& Message);

/// Prints "error:" and the message, with no blank between them and without counting it.
void PrintError(const Twine& Message);

/// Prints the error, removes the unfinished output file and exits with status 1.
[[noreturn]] void PrintFatalError(const Twine& Message);
[[noreturn]] void PrintFatalError(ArrayRef<SMLoc> Locs, const Twine& Message);

/// Report at the locations of a record.
void PrintWarning(const Record* R, const Twine& Message);
void PrintError(const Record* R, const Twine& Message);
[[noreturn]] void PrintFatalError(const Record* R, const Twine& Message);

} // namespace vorn
