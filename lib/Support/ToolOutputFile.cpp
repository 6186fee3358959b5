// Registering and deleting an unfinished output file.

#include "vorn/Support/ToolOutputFile.h"

#include "vorn/Support/Signals.h"

namespace vorn {

tool_output_file::tool_output_file(StringRef FileName, std::error_code& Error,
                                   sys::fs::OpenFlags Flags)
    : Installer(FileName), Stream(FileName, Error, Flags) {
  // Whatever stands under a name that we could not open is not ours to delete.
  if (Error)
    Installer.Keep = true;
}

tool_output_file::CleanupInstaller::CleanupInstaller(StringRef FileName) : FileName(FileName) {
  if (FileName != "-")
    sys::RemoveFileOnSignal(FileName);
}

tool_output_file::CleanupInstaller::~CleanupInstaller() {
  if (FileName == "-")
    return;
  if (!Keep)
    sys::fs::discardOutputFile(FileName.c_str());
  sys::DontRemoveFileOnSignal(FileName);
}

} // namespace vorn
