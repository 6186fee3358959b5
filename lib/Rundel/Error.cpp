// Prints warnings and errors through the source manager, and counts the located errors.

#include "vorn/Rundel/Error.h"

#include "vorn/Rundel/Record/Record.h"
#include "vorn/Support/Signals.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdlib>

namespace vorn {

// Sends messages that have a location through `SrcMgr` and writes the others straight to `errs()`.
// The `PrintError` overloads raise `ErrorsPrinted` and return, so work can go on after an error;
// the `PrintFatalError` overloads end the process with status 1.
SourceMgr SrcMgr;
unsigned ErrorsPrinted = 0;

namespace {

// The first location carries the message and each further one adds a note: three locations give
// one error, two notes and a count of one. An empty list prints with a default `SMLoc`.
void PrintMessage(ArrayRef<SMLoc> Locs, SourceMgr::DiagKind Kind, const Twine& Message) {
  if (Kind == SourceMgr::DiagError)
    ++ErrorsPrinted;
  SrcMgr.PrintMessage(Locs.empty() ? SMLoc() : Locs.front(), Kind, Message);
  for (size_t I = 1; I < Locs.size(); ++I)
    SrcMgr.PrintMessage(Locs[I], SourceMgr::DiagNote, "instantiated from multiclass");
}

[[noreturn]] void exitWithFailure() {
  // `std::exit` does not unwind the stack, so destructors of local objects will not run after
  // this.
  sys::RunInterruptHandlers();
  std::exit(1);
}

} // namespace

void PrintWarning(ArrayRef<SMLoc> Locs, const Twine& Message) {
  PrintMessage(Locs, SourceMgr::DiagWarning, Message);
}

void PrintError(ArrayRef<SMLoc> Locs, const Twine& Message) {
  PrintMessage(Locs, SourceMgr::DiagError, Message);
}

void PrintError(const char* Loc, const Twine& Message) {
  ++ErrorsPrinted;
  PrintUncountedError(Loc, Message);
}

// Joined into one string first, since `errs()` is unbuffered and would pass on each piece
// separately.
void PrintWarning(const Twine& Message) { errs() << ("warning:" + Message + "\n").str(); }

void PrintError(const Twine& Message) {
  ++ErrorsPrinted;
  PrintUncountedError(Message);
}

void PrintUncountedError(const char* Loc, const Twine& Message) {
  SrcMgr.PrintMessage(SMLoc::fromPointer(Loc), SourceMgr::DiagError, Message);
}

void PrintUncountedError(const Twine& Message) { errs() << ("error:" + Message + "\n").str(); }

void PrintFatalError(const Twine& Message) {
  // Leaves `ErrorsPrinted` alone, unlike the overloads with a location.
  PrintUncountedError(Message);
  exitWithFailure();
}

void PrintFatalError(ArrayRef<SMLoc> Locs, const Twine& Message) {
  PrintError(Locs, Message);
  exitWithFailure();
}

void PrintWarning(const Record* R, const Twine& Message) { PrintWarning(R->getLoc(), Message); }

void PrintError(const Record* R, const Twine& Message) { PrintError(R->getLoc(), Message); }

void PrintFatalError(const Record* R, const Twine& Message) {
  PrintFatalError(R->getLoc(), Message);
}

} // namespace vorn
