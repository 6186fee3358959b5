// An output file that does not outlive a failed run.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/raw_ostream.h"

#include <string>
#include <system_error>

namespace vorn {

/// A file that is deleted at destruction unless it was retained, and on a signal or a fatal error
/// at any time before that. The name "-" is standard output.
class tool_output_file {
public:
  /// Opens the file. If `Error` is set the stream must not be used, and nothing will be deleted.
  tool_output_file(StringRef FileName, std::error_code& Error, sys::fs::OpenFlags Flags);

  raw_fd_ostream& stream() { return Stream; }

  /// Says that the file is complete.
  void retain() { Installer.Keep = true; }

private:
  /// Declared before the stream, so that the file is registered for removal before it is opened
  /// and closed before it is removed.
  struct CleanupInstaller {
    explicit CleanupInstaller(StringRef FileName);
    CleanupInstaller(const CleanupInstaller&) = delete;
    CleanupInstaller& operator=(const CleanupInstaller&) = delete;
    ~CleanupInstaller();

    const std::string FileName;
    bool Keep = false;
  };

  CleanupInstaller Installer;
  raw_fd_ostream Stream;
};

} // namespace vorn
