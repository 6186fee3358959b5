// Opening, examining, mapping and removing files. Nothing here prints: a failure comes back as the
// errno value in the generic category.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <system_error>

namespace vorn::sys::fs {

/// How `openFileForWrite` opens a file. `F_Excl` and `F_Append` exclude each other.
enum OpenFlags : unsigned {
  F_None = 0,
  F_Excl = 1,      ///< The file must not exist yet.
  F_Append = 2,    ///< Write at the end instead of truncating.
  F_TextMode = 4,  ///< No effect on POSIX systems.
  F_ReadWrite = 8, ///< Open for reading too.
};

constexpr OpenFlags operator|(OpenFlags Left, OpenFlags Right) {
  return static_cast<OpenFlags>(static_cast<unsigned>(Left) | static_cast<unsigned>(Right));
}

enum class AccessMode { Exists, Writable, Executable };

enum class FileType {
  Error,
  NotFound,
  Regular,
  Directory,
  SymbolicLink,
  BlockDevice,
  CharacterDevice,
  Fifo,
  Socket,
  Unknown,
};

/// What the system knows about an open file.
struct file_status {
  static constexpr unsigned UnknownPermissions = 0xFFFF;

  uint64_t Device = 0;
  uint64_t Inode = 0;
  std::time_t AccessTime = 0;
  std::time_t ModificationTime = 0;
  uint32_t User = 0;
  uint32_t Group = 0;
  uint64_t Size = 0;
  FileType Type = FileType::Error;
  unsigned Permissions = UnknownPermissions;
};

std::error_code openFileForRead(const Twine& Path, int& FD);

/// Opens `Path`, creating it with the permission bits `Mode`, less the umask, when it is missing.
std::error_code openFileForWrite(const Twine& Path, int& FD, OpenFlags Flags, unsigned Mode = 0666);

std::error_code status(int FD, file_status& Result);

/// The same for the file that `Path` names, following symbolic links.
std::error_code status(const Twine& Path, file_status& Result);

/// Succeeds when the access is possible. Only a readable regular file counts as executable.
std::error_code access(const Twine& Path, AccessMode Mode);

inline bool can_execute(const Twine& Path) { return !access(Path, AccessMode::Executable); }

/// Removes a regular file, a symbolic link or an empty directory; any other kind gives EPERM.
std::error_code remove(const Twine& Path, bool IgnoreMissing = true);

/// What tells two files apart, whatever their names: the device and the inode.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file open on `FD`.
FileIdentity identity(int FD);

/// Removes the name of an unfinished output, but only when it leads to a regular file, and never a
/// link to one of our standard streams, such as /dev/stdout. Given `Only`, only when it still leads
/// to that file: another run may have put its own output there since. Safe in a signal handler.
void discardOutputFile(const char* Path, const FileIdentity* Only = nullptr);

/// Creates and opens for writing a new file named `Prefix`, six random hexadecimal digits and
/// `Suffix`, drawing again while the name is taken. `Mode` is as for `openFileForWrite`.
std::error_code createUniqueFile(StringRef Prefix, StringRef Suffix, int& FD,
                                 SmallVectorImpl<char>& ResultPath, unsigned Mode = 0666);

/// Gives the file `From` the name `To`, in one step: whatever stood under `To` is replaced.
std::error_code rename(const Twine& From, const Twine& To);

/// The path at the end of the symbolic links that `Path` leads through, which need not exist. A
/// relative link is read from the folder of the link. `Path` itself when it is no link.
std::string resolveLinks(StringRef Path);

/// An absolute form of `Path` that two names of one file share: links followed, and "." and ".."
/// taken out. Where the file does not exist yet, its folder is resolved.
std::string comparablePath(StringRef Path);

/// Whether `Path` leads to the file that standard input, output or error is open on.
bool isStandardStream(const Twine& Path);

/// Creates and opens a new file in the temporary directory that only its owner can use. Its name is
/// `Prefix`, a dash, six random hexadecimal digits and, if there is one, a dot and `Suffix`.
std::error_code createTemporaryFile(const Twine& Prefix, StringRef Suffix, int& FD,
                                    SmallVectorImpl<char>& ResultPath);

/// Finds such a name that is free, but creates nothing: another process may take it at any time.
std::error_code createTemporaryFile(const Twine& Prefix, StringRef Suffix,
                                    SmallVectorImpl<char>& ResultPath);

/// The absolute path of the running program, or the empty string. `Argv0`, which may be null, is
/// searched for when the system has no /proc; `AddressInProgram` is not needed on this platform.
std::string getMainExecutable(const char* Argv0, void* AddressInProgram);

/// A part of a file, mapped into memory for as long as the object lives.
class mapped_file_region {
public:
  enum mapmode {
    ReadOnly,
    ReadWrite, ///< Writes reach the file.
    Private,   ///< Writes go to a private copy.
  };

  /// Maps `Length` bytes, at least one, from `Offset`, a multiple of `alignment()`.
  mapped_file_region(int FD, mapmode Mode, uint64_t Length, uint64_t Offset,
                     std::error_code& Error);
  mapped_file_region(const mapped_file_region&) = delete;
  mapped_file_region& operator=(const mapped_file_region&) = delete;
  ~mapped_file_region();

  const char* const_data() const;
  static unsigned alignment();

private:
  uint64_t Size;
  void* Mapping = nullptr;
};

/// Removes a file at the end of its scope.
class FileRemover {
public:
  explicit FileRemover(const Twine& Path) : Path(Path.str()) {}
  FileRemover(const FileRemover&) = delete;
  FileRemover& operator=(const FileRemover&) = delete;
  ~FileRemover() { remove(Path); }

private:
  std::string Path;
};

} // namespace vorn::sys::fs
