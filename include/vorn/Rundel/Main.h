// The main routine: from the input file to the output file, around an action on the records.

#pragma once

namespace vorn {

class raw_ostream;
class RecordKeeper;

/// Writes something about the records to the stream. Returns true on failure.
using RundelAction = bool(raw_ostream& OS, RecordKeeper& Records);

/// Parses the input that the command line names, runs \p Action on it and returns the exit status.
/// The output file remains only if the status is 0. The command line must have been parsed.
///
/// The work is done on a thread with a stack of `RunStackSize` bytes, while the calling thread
/// waits, so that the limits on nesting hold whatever stack the calling thread has.
int RundelMain(const char* ProgramName, RundelAction* Action);

} // namespace vorn
