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
/// the link stays. Devices, pipes and our own standard streams are written in place. Where the
/// folder takes no new file, the text is held until it is retained and then written over the old
/// file, which a failure leaves as it was.
class tool_output_file {
public:
  /// Opens the file. If `Error` is set the stream must not be used, and nothing will be deleted.
  tool_output_file(StringRef FileName, std::error_code& Error, sys::fs::OpenFlags Flags);

  raw_fd_ostream& stream() { return Stream; }

  /// Says that the file is complete: it is closed, and takes the place of the file under its name.
  /// An error says why that could not be done, a failed write among them; the file is then removed
  /// as after a failed run.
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
    /// `Found` is the file that stands under the name, if there is one.
    int openInPlace(std::error_code& Error, sys::fs::OpenFlags Flags,
                    const sys::fs::FileIdentity* Found);
    /// Writes the text held in the file open on `Text` over the file `Deferred`.
    std::error_code writeDeferred(int Text);

    /// A file that a failure removes, as long as its name still leads to it.
    struct Removal {
      void set(StringRef FileName, sys::fs::FileIdentity File);

      std::string Name;
      sys::fs::FileIdentity Identity;
    };

    const std::string FileName;
    /// The file to replace when the text is complete: `FileName` with its links followed.
    std::string Target;
    /// Where the text is written until then; no name when it is written in place.
    Removal Temporary;
    /// What a failure removes besides the temporary file: the previous output, but nothing that
    /// was reached through a link, unless it is written in place.
    Removal Previous;
    /// The file that the text is written over once it is complete, where no temporary file could
    /// be made beside it; until then the text is held in memory, in the file open on
    /// `DeferredText`.
    std::string Deferred;
    int DeferredText = -1;
    bool Keep = false;
  };

  CleanupInstaller Installer;
  raw_fd_ostream Stream;
};

} // namespace vorn
