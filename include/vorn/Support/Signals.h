// Cleaning up and reporting when a signal ends the run. Each function that registers something
// installs the handlers; a signal that is being ignored then stays ignored.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Support/FileSystem.h"

#include <string>

namespace vorn {

class raw_ostream;

namespace sys {

/// Has the file deleted when a signal or a fatal error ends the run. Cannot fail: the result is
/// false and `ErrorMessage` is left alone.
bool RemoveFileOnSignal(StringRef FileName, std::string* ErrorMessage = nullptr);

/// The same for the file that `FileName` leads to now: another file under that name stays.
void RemoveFileOnSignal(StringRef FileName, const fs::FileIdentity& Identity);

/// Takes back one `RemoveFileOnSignal` of that name.
void DontRemoveFileOnSignal(StringRef FileName);

/// Deletes the registered files now. For exits that bypass the destructors of their owners.
void RunInterruptHandlers();

/// Has `Callback(Cookie)` run when the program crashes.
void AddSignalHandler(void (*Callback)(void*), void* Cookie);

/// Runs the crash callbacks in the order they were added, and forgets them.
void RunSignalHandlers();

/// Has a crash print the call stack to standard error. The flag has no effect on this platform.
void PrintStackTraceOnErrorSignal(bool DisableCrashDialog = false);

/// Gives the calling thread, for as long as the object lives, a stack of its own on which the
/// signal handler runs, without which a stack overflow could not be reported. The thread that
/// installs the handlers gets one for good; every other thread of the program takes one of these.
class AlternateSignalStack {
public:
  AlternateSignalStack();
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;
  ~AlternateSignalStack();

private:
  void* Memory;
};

/// Prints the call stack, with source positions if vorn-symbolizer is on PATH.
void PrintStackTrace(raw_ostream& OS);

} // namespace sys
} // namespace vorn
