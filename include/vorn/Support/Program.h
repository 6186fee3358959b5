// Finding another program, running it and waiting for it.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/ErrorOr.h"

#include <sys/types.h>
#include <string>
#include <system_error>

namespace vorn::sys {

/// A child process and, once it has been waited for, how it ended.
struct ProcessInfo {
  static constexpr int CouldNotRun = -1;
  static constexpr int Killed = -2; ///< By a signal, or for exceeding its time limit.

  pid_t Pid = 0;
  int ReturnCode = 0; ///< The exit status, or one of the two values above.
};

/// The path of the executable file `Name` in the first of `Directories` that has one; without
/// directories PATH is searched. A name with a slash is returned as it is.
ErrorOr<std::string> findProgramByName(StringRef Name, ArrayRef<StringRef> Directories = {});

/// Runs `Program` and returns its return code (see `ProcessInfo`).
///
/// `Args` and `Environment` end with a null pointer; a null `Environment` passes ours on.
/// `Redirects`, if given, has an entry for each standard stream: null leaves the stream alone, an
/// empty name means /dev/null. Output files are not truncated. A limit of 0 is no limit.
int ExecuteAndWait(StringRef Program, const char* const* Args,
                   const char* const* Environment = nullptr,
                   const StringRef* const* Redirects = nullptr, unsigned SecondsToWait = 0,
                   unsigned MemoryLimitInMiB = 0, std::string* ErrorMessage = nullptr,
                   bool* StartFailed = nullptr);

/// Waits for `Child`: until it ends if `UntilEnded` is set, or else for `SecondsToWait` seconds,
/// after which it is killed. With neither it only looks, and a running child gives the id 0.
ProcessInfo Wait(const ProcessInfo& Child, unsigned SecondsToWait, bool UntilEnded,
                 std::string* ErrorMessage = nullptr);

/// POSIX systems do not tell text from binary streams, so these two do nothing.
inline std::error_code ChangeStdinToBinary() { return {}; }
inline std::error_code ChangeStdoutToBinary() { return {}; }

} // namespace vorn::sys
