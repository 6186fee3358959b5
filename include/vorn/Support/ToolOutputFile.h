// An output file that does not outlive a failed run, and that a reader never sees half written.

#pragma once

#include "vorn/ADT/SmallString.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/raw_ostream.h"

#include <string>
#include <system_error>

namespace vorn {

/// A file that is deleted at destruction unless it was retained, and on a signal or a fatal error
/// at any time before that. The name "-" is standard output.
///
/// A regular file is written under a temporary name beside it, and takes its own name only when it
/// is retained, so that a reader, or another run that writes the same file, never meets a mixture.
/// A name that is a symbolic link stands for the file at the end of the link, which is replaced;
/// the link stays. Devices, pipes and our own standard streams are written in place.
class tool_output_file {
public:
  /// Opens the file. If `Error` is set the stream must not be used, and nothing will be deleted.
  tool_output_file(StringRef FileName, std::error_code& Error, sys::fs::OpenFlags Flags);

  raw_fd_ostream& stream() { return Stream; }

  /// Says that the file is complete: it is closed, and takes the place of the file under its name.
  /// An error says why that could not be done; the file is then removed as after a failed run.
  [[nodiscard]] std::error_code retain();

private:
  /// Declared before the stream, so that the file is registered for removal before it is opened
  /// and closed before it is removed.
  struct CleanupInstaller {
    explicit CleanupInstaller(StringRef FileName) : FileName(FileName) {}
    CleanupInstaller(const CleanupInstaller&) = delete;
    CleanupInstaller& operator=(const CleanupInstaller&) = delete;
    ~CleanupInstaller();

    /// Opens the file that the stream writes to, and registers what a failure removes.
    int open(std::error_code& Error, sys::fs::OpenFlags Flags);
    int openInPlace(std::error_code& Error, sys::fs::OpenFlags Flags);
    void registerForRemoval(std::string& Name, StringRef Value);

    const std::string FileName;
    /// The file to replace when the text is complete: `FileName` with its links followed.
    std::string Target;
    /// Where the text is written until then; empty when it is written in place.
    std::string Temporary;
    /// What a failure removes besides the temporary file: the previous output, but nothing that
    /// was reached through a link, unless it is written in place.
    std::string Previous;
    /// The link through which the file is written in place, removed by a failure that could not
    /// remove the file behind it.
    std::string Link;
    bool Keep = false;
  };

  CleanupInstaller Installer;
  raw_fd_ostream Stream;
};

} // namespace vorn
