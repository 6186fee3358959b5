// The chain of stack dump entries, and the crash callback that prints it.

#include "vorn/Support/PrettyStackTrace.h"

#include "vorn/Support/Signals.h"
#include "vorn/Support/Watchdog.h"
#include "vorn/Support/raw_ostream.h"

#include <cassert>
#include <span>

namespace vorn {
namespace {

/// The newest entry of this thread.
thread_local const PrettyStackTraceEntry* PrettyStackTraceHead = nullptr;

/// Prints the entries up to `Entry`, oldest first, and returns how many they are.
unsigned printEntries(const PrettyStackTraceEntry* Entry, raw_ostream& OS) {
  if (!Entry)
    return 0;
  const unsigned Number = printEntries(Entry->getOlderEntry(), OS);
  OS << Number << ".\t";
  // After a crash the entry's data may be damaged enough to send it into a loop.
  const sys::Watchdog TimeLimit(/*Seconds=*/5);
  Entry->print(OS);
  return Number + 1;
}

void CrashHandler(void* /*Cookie*/) {
  if (!PrettyStackTraceHead)
    return;
  errs() << "Stack dump:\n";
  printEntries(PrettyStackTraceHead, errs());
  errs().flush();
}

} // namespace

void EnablePrettyStackTrace() {
  [[maybe_unused]] static const bool HandlerRegistered = [] {
    sys::AddSignalHandler(CrashHandler, nullptr);
    return true;
  }();
}

const PrettyStackTraceEntry* currentPrettyStackTrace() { return PrettyStackTraceHead; }

PrettyStackTraceContinuation::PrettyStackTraceContinuation(const PrettyStackTraceEntry* Entries)
    : Entries(Entries) {
  assert(!PrettyStackTraceHead && "The thread has entries of its own");
  PrettyStackTraceHead = Entries;
}

PrettyStackTraceContinuation::~PrettyStackTraceContinuation() {
  assert(PrettyStackTraceHead == Entries && "Pretty stack trace entry destruction is out of order");
  PrettyStackTraceHead = nullptr;
}

PrettyStackTraceEntry::PrettyStackTraceEntry() : Older(PrettyStackTraceHead) {
  PrettyStackTraceHead = this;
}

PrettyStackTraceEntry::~PrettyStackTraceEntry() {
  assert(PrettyStackTraceHead == this && "Pretty stack trace entry destruction is out of order");
  PrettyStackTraceHead = Older;
}

void PrettyStackTraceProgram::print(raw_ostream& OS) const {
  OS << "Program arguments: ";
  for (const char* Argument : std::span(Argv, Argc))
    OS << Argument << ' ';
  OS << '\n';
}

} // namespace vorn
