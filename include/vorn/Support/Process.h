// Small questions about the running process and its terminal.

#pragma once

#include <system_error>

namespace vorn::sys {

/// The services of the operating system that concern this process as a whole.
class Process {
public:
  Process() = delete;

  /// Opens /dev/null on whichever of standard input, output and error the process was started
  /// without, so that no file opened later takes their place and receives the diagnostics. Reading
  /// the one or writing the others fails as on the closed descriptor, except for standard error.
  static void OpenClosedStandardStreams();

  static unsigned getPageSize();

  /// Closes `FD` with all signals blocked, since an interrupted close leaves its state undefined.
  static std::error_code SafelyCloseFileDescriptor(int FD);

  /// A non-negative number from a generator that is seeded anew in every run.
  static unsigned GetRandomNumber();

  /// True when `FD` is a terminal.
  static bool FileDescriptorIsDisplayed(int FD);

  /// True when `FD` is a terminal whose terminfo entry has colours.
  static bool FileDescriptorHasColors(int FD);

  /// False: colours are escape sequences, which travel with the text.
  static bool ColorNeedsFlush() { return false; }

  /// The escape sequence for a colour; only the low three bits of `Code` count.
  static const char* OutputColor(char Code, bool Bold, bool Background);

  static const char* OutputBold(bool /*Background*/) { return "\033[1m"; }
  static const char* OutputReverse() { return "\033[7m"; }
  static const char* ResetColor() { return "\033[0m"; }
};

} // namespace vorn::sys
