// A time limit on a scope.

#pragma once

#include <unistd.h>

namespace vorn::sys {

/// Raises SIGALRM, which ends the process unless it is handled, if its scope is not left in time.
class Watchdog {
public:
  explicit Watchdog(unsigned Seconds) { alarm(Seconds); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() { alarm(0); }
};

} // namespace vorn::sys
