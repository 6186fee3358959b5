// Writing an output file under a temporary name, and putting it in place or deleting it.

#include "vorn/Support/ToolOutputFile.h"

#include "vorn/Support/Program.h"
#include "vorn/Support/Signals.h"

#include <signal.h>
#include <unistd.h>
#include <filesystem>

namespace vorn {
namespace {

/// Blocks every signal for as long as it lives, so that a file is never created without being
/// registered for removal.
class SignalBlock {
public:
  SignalBlock() {
    sigset_t All;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, &Previous);
  }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }

private:
  sigset_t Previous;
};

} // namespace

tool_output_file::tool_output_file(StringRef FileName, std::error_code& Error,
                                   sys::fs::OpenFlags Flags)
    : Installer(FileName), Stream(Installer.open(Error, Flags), /*ShouldClose=*/true) {
  // Whatever stands under a name that we could not open is not ours to delete.
  if (Error)
    Installer.Keep = true;
}

std::error_code tool_output_file::retain() {
  if (!Installer.Temporary.empty()) {
    Stream.close();
    if (std::error_code Error = sys::fs::rename(Installer.Temporary, Installer.Target))
      return Error;
  }
  Installer.Keep = true;
  return {};
}

int tool_output_file::CleanupInstaller::open(std::error_code& Error, sys::fs::OpenFlags Flags) {
  Error.clear();
  if (FileName == "-") {
    if (!(Flags & sys::fs::F_TextMode))
      Error = sys::ChangeStdoutToBinary();
    return STDOUT_FILENO;
  }

  Target = sys::fs::resolveLinks(FileName);
  sys::fs::file_status Status;
  const bool Exists = !sys::fs::status(Target, Status);
  const bool Missing = Status.Type == sys::fs::FileType::NotFound;
  // A device, a pipe or a file that is open as one of our standard streams is written where it is.
  // So is one that we may not write, for the error that opening it gives.
  const bool Replaceable = Exists ? Status.Type == sys::fs::FileType::Regular &&
                                        !sys::fs::isStandardStream(Target) &&
                                        !sys::fs::access(Target, sys::fs::AccessMode::Writable)
                                  : Missing;
  const std::filesystem::path TargetPath = Target;
  if (!Replaceable || !TargetPath.has_filename()) {
    registerForRemoval(Previous, FileName);
    return openInPlace(Error, Flags);
  }

  // The temporary file lies in the target's folder, so that renaming it cannot fail for a
  // crossing of file systems, and is hidden there.
  const std::string Prefix =
      (TargetPath.parent_path() / ("." + TargetPath.filename().string() + "-")).string();
  if (FileName == Target)
    registerForRemoval(Previous, Target);
  int FD = -1;
  {
    const SignalBlock Blocked;
    SmallString<128> Name;
    if (!sys::fs::createUniqueFile(Prefix, ".tmp", FD, Name)) {
      registerForRemoval(Temporary, Name);
      return FD;
    }
  }
  // A folder that takes no new file may still let us write the old one. Written in place through a
  // link, it must not outlive a failure under its name, so where the file itself cannot be removed
  // the link goes instead; the link is followed only while the file is there.
  if (Previous.empty()) {
    registerForRemoval(Previous, Target);
    registerForRemoval(Link, FileName);
  }
  return openInPlace(Error, Flags);
}

int tool_output_file::CleanupInstaller::openInPlace(std::error_code& Error,
                                                    sys::fs::OpenFlags Flags) {
  int FD = -1;
  Error = sys::fs::openFileForWrite(FileName, FD, Flags);
  return Error ? -1 : FD;
}

void tool_output_file::CleanupInstaller::registerForRemoval(std::string& Name, StringRef Value) {
  Name = Value.str();
  sys::RemoveFileOnSignal(Name);
}

tool_output_file::CleanupInstaller::~CleanupInstaller() {
  if (!Keep) {
    if (!Temporary.empty())
      sys::fs::remove(Temporary);
    for (const std::string* Name : {&Previous, &Link}) {
      if (!Name->empty())
        sys::fs::discardOutputFile(Name->c_str());
    }
  }
  for (const std::string* Name : {&Temporary, &Previous, &Link}) {
    if (!Name->empty())
      sys::DontRemoveFileOnSignal(*Name);
  }
}

} // namespace vorn
