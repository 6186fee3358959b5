// Helpers around errno.

#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace vorn::sys {

/// The system's text for an error number; empty for 0.
inline std::string StrError(int ErrorNumber) {
  return ErrorNumber == 0 ? std::string() : std::generic_category().message(ErrorNumber);
}

/// The error of the system call that has just failed.
inline std::error_code lastError() { return {errno, std::generic_category()}; }

/// Repeats a system call, which returns -1 on failure, for as long as a signal interrupts it.
auto retryIfInterrupted(auto Call) {
  auto Result = Call();
  while (Result == -1 && errno == EINTR)
    Result = Call();
  return Result;
}

} // namespace vorn::sys
