// Fatal errors and reports of unreachable code.
#include "vorn/Support/ErrorHandling.h"

#include "vorn/ADT/SmallString.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/Signals.h"

#include <unistd.h>

#include <cstdlib>

namespace vorn {

void report_fatal_error(const char* Reason, bool WantCrashReport) {
  report_fatal_error(Twine(Reason), WantCrashReport);
}

void report_fatal_error(const Twine& Reason, bool /*WantCrashReport*/) {
  SmallString<64> Text;
  ("VORN ERROR: " + Reason + "\n").toVector(Text);
  // Not through errs(): a failing stream is one of the things reported here.
  [[maybe_unused]] const ssize_t Written = ::write(STDERR_FILENO, Text.data(), Text.size());

  sys::RunInterruptHandlers();
  std::exit(1);
}

void vorn_unreachable_internal(const char* Message, const char* File, unsigned Line) {
  if (Message)
    dbgs() << Message << '\n';
  dbgs() << "UNREACHABLE executed";
  if (File)
    dbgs() << " at " << File << ':' << Line;
  dbgs() << "!\n";
  std::abort();
}

} // namespace vorn
