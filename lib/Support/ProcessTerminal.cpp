// Terminals and their colours. A file of its own, because <term.h> defines hundreds of macros with
// everyday names.

#include "vorn/Support/Process.h"

#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/Mutex.h"

#include <unistd.h>
#include <mutex>

// Last, to keep its macros out of the other headers.
#include <term.h>

namespace vorn::sys {
namespace {

/// The terminfo library keeps the current terminal in a global.
ManagedStatic<SmartMutex<false>> TermColorMutex;

/// Indexed by background, bold and colour.
constexpr const char* ColorSequences[2][2][8] = {
    {{"\033[0;30m", "\033[0;31m", "\033[0;32m", "\033[0;33m", //
      "\033[0;34m", "\033[0;35m", "\033[0;36m", "\033[0;37m"},
     {"\033[0;1;30m", "\033[0;1;31m", "\033[0;1;32m", "\033[0;1;33m", //
      "\033[0;1;34m", "\033[0;1;35m", "\033[0;1;36m", "\033[0;1;37m"}},
    {{"\033[0;40m", "\033[0;41m", "\033[0;42m", "\033[0;43m", //
      "\033[0;44m", "\033[0;45m", "\033[0;46m", "\033[0;47m"},
     {"\033[0;1;40m", "\033[0;1;41m", "\033[0;1;42m", "\033[0;1;43m", //
      "\033[0;1;44m", "\033[0;1;45m", "\033[0;1;46m", "\033[0;1;47m"}},
};

} // namespace

bool Process::FileDescriptorIsDisplayed(int FD) { return ::isatty(FD) != 0; }

bool Process::FileDescriptorHasColors(int FD) {
  if (!FileDescriptorIsDisplayed(FD))
    return false;

  const std::lock_guard Guard(*TermColorMutex);
  // Without a place for its status, a failing setupterm would print a message and exit.
  int Status = 0;
  if (setupterm(nullptr, FD, &Status) != 0)
    return false;
  const bool HasColors = tigetnum("colors") > 0;
  del_curterm(set_curterm(nullptr));
  return HasColors;
}

const char* Process::OutputColor(char Code, bool Bold, bool Background) {
  return ColorSequences[Background][Bold][Code & 7];
}

} // namespace vorn::sys
