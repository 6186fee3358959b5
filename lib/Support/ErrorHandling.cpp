// Fatal errors and reports of unreachable code.

#include "vorn/Support/ErrorHandling.h"

#include "vorn/ADT/SmallString.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/Mutex.h"
#include "vorn/Support/Signals.h"

#include <unistd.h>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace vorn {
namespace {

ManagedStatic<sys::SmartMutex<false>> ErrorHandlerMutex;
FatalErrorHandler ErrorHandler = nullptr;
void* ErrorHandlerUserData = nullptr;

/// A copy, so that the lock is not held while the error is reported.
std::pair<FatalErrorHandler, void*> getErrorHandler() {
  const std::lock_guard Guard(*ErrorHandlerMutex);
  return {ErrorHandler, ErrorHandlerUserData};
}

/// Does not go through errs(): a failing stream is one of the things reported here.
void writeFatalError(const Twine& Reason) {
  SmallString<64> Text;
  ("VORN ERROR: " + Reason + "\n").toVector(Text);
  [[maybe_unused]] const ssize_t Written = ::write(STDERR_FILENO, Text.data(), Text.size());
}

} // namespace

void setFatalErrorHandler(FatalErrorHandler Handler, void* UserData) {
  const std::lock_guard Guard(*ErrorHandlerMutex);
  ErrorHandler = Handler;
  ErrorHandlerUserData = UserData;
}

void report_fatal_error(const char* Reason, bool WantCrashReport) {
  report_fatal_error(Twine(Reason), WantCrashReport);
}

void report_fatal_error(const Twine& Reason, bool /*WantCrashReport*/) {
  if (const auto [Handler, UserData] = getErrorHandler(); Handler)
    Handler(Reason, UserData);
  else
    writeFatalError(Reason);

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
