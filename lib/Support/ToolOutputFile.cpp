// Writing an output file under a temporary name, and putting it in place or deleting it.

#include "vorn/Support/ToolOutputFile.h"

#include "vorn/Support/Errno.h"
#include "vorn/Support/Program.h"
#include "vorn/Support/Signals.h"

#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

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

/// The start of the temporary file's name beside `Target`: a dot and the target's name, cut short
/// where the dash, the random digits and the suffix would pass the longest name that a folder
/// takes.
std::string temporaryPrefix(const std::filesystem::path& Target, std::string_view Suffix) {
  constexpr size_t RandomDigits = 6;
  std::string Name = Target.filename().string();
  Name.resize(std::min(Name.size(), NAME_MAX - (2 + RandomDigits + Suffix.size())));
  return (Target.parent_path() / ("." + Name + "-")).string();
}

/// Copies the whole of the file open on `From` into the one open on `To`.
std::error_code copyFile(int From, int To) {
  std::array<char, 64 * 1024> Chunk;
  for (off_t Offset = 0;;) {
    const ssize_t Count =
        sys::retryIfInterrupted([&] { return ::pread(From, Chunk.data(), Chunk.size(), Offset); });
    if (Count < 0)
      return sys::lastError();
    if (Count == 0)
      return {};
    Offset += Count;
    for (std::string_view Rest(Chunk.data(), Count); !Rest.empty();) {
      const ssize_t Written =
          sys::retryIfInterrupted([&] { return ::write(To, Rest.data(), Rest.size()); });
      if (Written < 0)
        return sys::lastError();
      Rest.remove_prefix(Written);
    }
  }
}

/// Whether the file system of the file `Path` has room for `Size` bytes in its place, once its own
/// blocks are freed. A file system that tells nothing of its room is taken to have enough.
std::error_code checkRoom(const char* Path, off_t Size) {
  struct stat Old;
  struct statvfs Volume;
  if (::stat(Path, &Old) != 0 || ::statvfs(Path, &Volume) != 0 || Volume.f_blocks == 0)
    return {};
  const uint64_t Block = Volume.f_frsize != 0 ? Volume.f_frsize : Volume.f_bsize;
  const uint64_t Needed = (static_cast<uint64_t>(Size) + Block - 1) / Block * Block;
  const uint64_t Freed = static_cast<uint64_t>(Old.st_blocks) * 512;
  // The blocks kept back for the superuser are the superuser's to use.
  const uint64_t Free = (::geteuid() == 0 ? Volume.f_bfree : Volume.f_bavail) * Block;
  return Needed > Freed + Free ? std::make_error_code(std::errc::no_space_on_device)
                               : std::error_code();
}

} // namespace

tool_output_file::tool_output_file(StringRef FileName, std::error_code& Error,
                                   sys::fs::OpenFlags Flags)
    : Installer(FileName), Stream(Installer.open(Error, Flags), /*ShouldClose=*/true) {
  // Whatever stands under a name that we could not open is not ours to delete.
  if (Error)
    Installer.Keep = true;
}

std::error_code tool_output_file::retain() {
  if (Installer.FileName != "-") {
    // A failed write ends the run when the stream goes; until then the caller may say which file
    // it was, and why.
    Stream.flush();
    if (const std::error_code Error = Stream.error())
      return Error;
  }
  if (!Installer.Temporary.Name.empty()) {
    Stream.close();
    if (std::error_code Error = sys::fs::rename(Installer.Temporary.Name, Installer.Target))
      return Error;
  } else if (!Installer.Deferred.empty()) {
    if (std::error_code Error = Installer.writeDeferred(Installer.DeferredText))
      return Error;
    Stream.close();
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
  const sys::fs::FileIdentity Found = {Status.Device, Status.Inode};
  // A device, a pipe or a file that is open as one of our standard streams is written where it is.
  // So is one that we may not write, for the error that opening it gives.
  const bool Replaceable = Exists ? Status.Type == sys::fs::FileType::Regular &&
                                        !sys::fs::isStandardStream(Target) &&
                                        !sys::fs::access(Target, sys::fs::AccessMode::Writable)
                                  : Missing;
  const std::filesystem::path TargetPath = Target;
  if (!Replaceable || !TargetPath.has_filename())
    return openInPlace(Error, Flags, Exists ? &Found : nullptr);

  // What stood under the name when the run began is what a failure removes; an output that another
  // run has put there since is not. Nothing behind a link is removed.
  if (FileName == Target && Exists)
    Previous.set(Target, Found);
  std::error_code Refused;
  {
    // The temporary file lies in the target's folder, so that renaming it cannot fail for a
    // crossing of file systems, and is hidden there.
    constexpr std::string_view Suffix = ".tmp";
    const SignalBlock Blocked;
    SmallString<128> Name;
    int FD = -1;
    Refused = sys::fs::createUniqueFile(temporaryPrefix(TargetPath, Suffix), Suffix, FD, Name);
    if (!Refused) {
      Temporary.set(Name, sys::fs::identity(FD));
      return FD;
    }
  }
  if (!Exists)
    return openInPlace(Error, Flags, nullptr);

  // A folder that takes no new file may still let us write the old one. Truncated at once, it
  // would pass for a finished output after a failure, so the text waits in memory until the run has
  // succeeded.
  DeferredText = memfd_create("output", MFD_CLOEXEC);
  if (DeferredText < 0) {
    Error = Refused;
    return -1;
  }
  Deferred = Target;
  return DeferredText;
}

int tool_output_file::CleanupInstaller::openInPlace(std::error_code& Error,
                                                    sys::fs::OpenFlags Flags,
                                                    const sys::fs::FileIdentity* Found) {
  if (Found)
    Previous.set(FileName, *Found);
  int FD = -1;
  Error = sys::fs::openFileForWrite(FileName, FD, Flags);
  if (Error)
    return -1;
  if (!Found)
    Previous.set(FileName, sys::fs::identity(FD));
  return FD;
}

std::error_code tool_output_file::CleanupInstaller::writeDeferred(int Text) {
  // A disk too full for the new text is found out before the old one is cut, and leaves it whole.
  struct stat Held;
  if (::fstat(Text, &Held) != 0)
    return sys::lastError();
  if (std::error_code Error = checkRoom(Deferred.c_str(), Held.st_size))
    return Error;
  // Once the old text is cut, no signal may stop the copy of the new one.
  const SignalBlock Blocked;
  int FD = -1;
  if (std::error_code Error = sys::fs::openFileForWrite(Deferred, FD, sys::fs::F_TextMode))
    return Error;
  std::error_code Error = copyFile(Text, FD);
  if (Error) {
    // The file can be neither removed nor restored. Dated at the epoch, it is at least older than
    // whatever it was made from, and the next build makes it again.
    const timespec Epoch[2] = {};
    futimens(FD, Epoch);
  }
  if (::close(FD) != 0 && !Error)
    Error = sys::lastError();
  return Error;
}

void tool_output_file::CleanupInstaller::Removal::set(StringRef FileName,
                                                      sys::fs::FileIdentity File) {
  Name = FileName.str();
  Identity = File;
  sys::RemoveFileOnSignal(Name, Identity);
}

tool_output_file::CleanupInstaller::~CleanupInstaller() {
  for (const Removal* File : {&Temporary, &Previous}) {
    if (File->Name.empty())
      continue;
    if (!Keep)
      sys::fs::discardOutputFile(File->Name.c_str(), &File->Identity);
    sys::DontRemoveFileOnSignal(File->Name);
  }
}

} // namespace vorn
