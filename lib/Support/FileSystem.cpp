// File operations on top of the POSIX system calls.

#include "vorn/Support/FileSystem.h"

#include "vorn/Support/Errno.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/Path.h"
#include "vorn/Support/Process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vorn::sys::fs {
namespace {

// Wraps the POSIX calls that open, inspect, rename, delete and map files, and reports failures as
// error codes. The opening functions share one helper that retries interrupted calls, and the
// functions that need a fresh name draw random ones until a name is free. Both status overloads
// feed one conversion, and paths are compared by device and inode where different names may mean
// the same file. Failures are read from errno after the system call, so no call that may change
// errno should be put in between.
std::error_code openFile(const Twine& Path, int& FD, int Flags, unsigned Mode) {
  const std::string Name = Path.str();
  FD = retryIfInterrupted([&] { return ::open(Name.c_str(), Flags, Mode); });
  return FD < 0 ? lastError() : std::error_code();
}

FileType typeOf(mode_t Mode) {
  switch (Mode & S_IFMT) {
    case S_IFREG:
      return FileType::Regular;
    case S_IFDIR:
      return FileType::Directory;
    case S_IFLNK:
      return FileType::SymbolicLink;
    case S_IFBLK:
      return FileType::BlockDevice;
    case S_IFCHR:
      return FileType::CharacterDevice;
    case S_IFIFO:
      return FileType::Fifo;
    case S_IFSOCK:
      return FileType::Socket;
    default:
      return FileType::Unknown;
  }
}

int accessBits(AccessMode Mode) {
  switch (Mode) {
    case AccessMode::Exists:
      return F_OK;
    case AccessMode::Writable:
      return W_OK;
    case AccessMode::Executable:
      return R_OK | X_OK; // A script must be readable too.
  }
  vorn_unreachable("invalid enum");
}

// Device and inode together identify a file whatever name led to it. A closed descriptor makes
// fstat fail and is passed over.
bool isStandardStream(const struct stat& File) {
  for (const int FD : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat Stream;
    if (::fstat(FD, &Stream) == 0 && Stream.st_dev == File.st_dev && Stream.st_ino == File.st_ino)
      return true;
  }
  return false;
}

/// Appends six random hexadecimal digits to `Name`.
void appendRandomDigits(std::string& Name) {
  constexpr unsigned RandomDigits = 6;
  // The mask keeps the low four bits as an index into the digits: 0x2b gives 11, hence 'b'. Six
  // digits allow 16^6 = 16,777,216 names.
  for (unsigned I = 0; I != RandomDigits; ++I)
    Name += "0123456789abcdef"[Process::GetRandomNumber() & 15];
}

/// Sets `Path` to a new guess at an unused name for a temporary file.
void drawTemporaryName(const Twine& Prefix, StringRef Suffix, SmallVectorImpl<char>& Path) {
  // Prefix "foo" and suffix "o" give a name such as "foo-3fa09c.o". The dot is added here, so the
  // suffix comes without one.
  std::string Name = Prefix.str() + '-';
  appendRandomDigits(Name);
  if (!Suffix.empty())
    Name += '.' + Suffix.str();
  // A separator would move the file out of the temporary directory, into one that may not exist.
  assert(!StringRef(Name).contains(path::get_separator()) && "Model must be a simple filename.");

  path::system_temp_directory(/*ErasedOnReboot=*/true, Path);
  path::append(Path, Name);
}

/// The real path of the file, or the empty string if there is no such file.
std::string resolve(const Twine& Path) {
  // With an error argument, canonical returns an empty path instead of throwing, and callers take
  // that as "not found".
  std::error_code Ignored;
  return std::filesystem::canonical(Path.str(), Ignored);
}

/// Finds the program that was started under the name `Argv0`, as the shell would have.
std::string findProgram(StringRef Argv0) {
  // A name with a slash is already a path, so PATH is not consulted. Otherwise the first directory
  // that yields an existing file wins, and an unset PATH leaves nothing to try.
  if (Argv0.contains('/'))
    return resolve(Argv0);

  SmallVector<StringRef, 16> Directories;
  if (const char* SearchPath = std::getenv("PATH"))
    StringRef(SearchPath).split(Directories, ':');
  for (const StringRef Directory : Directories) {
    if (std::string Found = resolve(Directory + "/" + Argv0); !Found.empty())
      return Found;
  }
  return {};
}

} // namespace

std::error_code openFileForRead(const Twine& Path, int& FD) {
  // The mode matters just when a file is created, which these flags never do.
  return openFile(Path, FD, O_RDONLY, 0);
}

std::error_code openFileForWrite(const Twine& Path, int& FD, OpenFlags Flags, unsigned Mode) {
  assert(!((Flags & F_Excl) && (Flags & F_Append)) &&
         "Cannot specify both 'excl' and 'append' file creation flags!");
  // Without F_Append an existing file is emptied. F_ReadWrite | F_Excl, for example, becomes
  // O_RDWR | O_TRUNC | O_CREAT | O_EXCL, and the open then fails if the name is taken.
  const int Access = Flags & F_ReadWrite ? O_RDWR : O_WRONLY;
  const int Position = Flags & F_Append ? O_APPEND : O_TRUNC;
  const int Creation = Flags & F_Excl ? O_CREAT | O_EXCL : O_CREAT;
  return openFile(Path, FD, Access | Position | Creation, Mode);
}

namespace {

/// Fills `Result` from what `fstat` or `stat` answered.
std::error_code fillStatus(bool Succeeded, const struct stat& Status, file_status& Result) {
  if (!Succeeded) {
    // Only the type is given here; the other fields fall back to their defaults. This must run
    // before lastError() or anything else that could disturb errno.
    Result = {.Type = errno == ENOENT ? FileType::NotFound : FileType::Error};
    return lastError();
  }
  Result = {.Device = Status.st_dev,
            .Inode = Status.st_ino,
            .AccessTime = Status.st_atime,
            .ModificationTime = Status.st_mtime,
            .User = Status.st_uid,
            .Group = Status.st_gid,
            .Size = static_cast<uint64_t>(Status.st_size),
            .Type = typeOf(Status.st_mode),
            .Permissions = Status.st_mode};
  return {};
}

} // namespace

std::error_code status(int FD, file_status& Result) {
  struct stat Status;
  const bool Succeeded = ::fstat(FD, &Status) == 0;
  return fillStatus(Succeeded, Status, Result);
}

// Follows symbolic links, so a link whose target is gone is reported as NotFound.
std::error_code status(const Twine& Path, file_status& Result) {
  struct stat Status;
  const bool Succeeded = ::stat(Path.str().c_str(), &Status) == 0;
  return fillStatus(Succeeded, Status, Result);
}

std::error_code access(const Twine& Path, AccessMode Mode) {
  const std::string Name = Path.str();
  if (::access(Name.c_str(), accessBits(Mode)) != 0)
    return lastError();

  // To the system a directory that may be searched is executable.
  struct stat Status;
  // The extra stat is made for Executable alone, and anything but a regular file is turned down
  // with permission_denied.
  if (Mode == AccessMode::Executable &&
      (::stat(Name.c_str(), &Status) != 0 || !S_ISREG(Status.st_mode)))
    return std::make_error_code(std::errc::permission_denied);
  return {};
}

std::error_code remove(const Twine& Path, bool IgnoreMissing) {
  const std::string Name = Path.str();
  struct stat Status;
  // lstat looks at a link itself, so a link is judged and removed as a link and its target stays.
  // Refusing other kinds keeps device nodes, such as /dev/null given as an output, from being
  // deleted.
  if (::lstat(Name.c_str(), &Status) == 0) {
    if (!S_ISREG(Status.st_mode) && !S_ISDIR(Status.st_mode) && !S_ISLNK(Status.st_mode))
      return std::make_error_code(std::errc::operation_not_permitted);
    if (std::remove(Name.c_str()) == 0)
      return {};
  }
  // Reached when either lstat or std::remove failed; errno belongs to whichever came last. With
  // IgnoreMissing, a file that vanishes between the two calls therefore also counts as success.
  return IgnoreMissing && errno == ENOENT ? std::error_code() : lastError();
}

FileIdentity identity(int FD) {
  struct stat File;
  // If fstat fails, the caller gets a value-initialized identity and no error.
  if (::fstat(FD, &File) != 0)
    return {};
  return {File.st_dev, File.st_ino};
}

void discardOutputFile(const char* Path, const FileIdentity* Only) {
  struct stat File;
  struct stat Name;
  // stat describes the file behind the path and lstat the path itself; the checks below need both.
  // Pipes, devices and missing files are left alone.
  if (::stat(Path, &File) != 0 || !S_ISREG(File.st_mode) || ::lstat(Path, &Name) != 0)
    return;
  // When the caller names an identity, a path that by now leads to a different file is kept.
  if (Only && *Only != FileIdentity{File.st_dev, File.st_ino})
    return;
  // If /dev/stdout is the output and is redirected to a regular file, the path is a link to a
  // standard stream and must survive. Other links are unlinked themselves, not their targets.
  if (!S_ISLNK(Name.st_mode) || !isStandardStream(File))
    ::unlink(Path);
}

std::error_code createUniqueFile(StringRef Prefix, StringRef Suffix, int& FD,
                                 SmallVectorImpl<char>& ResultPath, unsigned Mode) {
  std::error_code Error;
  // Exclusive creation tests and claims the name in one step, so two processes cannot both get it.
  // Only file_exists leads to another draw; other errors end the loop, with the last name tried
  // left in ResultPath.
  do {
    std::string Name = Prefix.str();
    appendRandomDigits(Name);
    Name += Suffix;
    ResultPath.assign(Name.begin(), Name.end());
    Error = openFileForWrite(Name, FD, F_Excl, Mode);
  } while (Error == std::errc::file_exists);
  return Error;
}

// As rename does on POSIX, this replaces an existing target file, and it fails if the two paths
// lie on different file systems.
std::error_code rename(const Twine& From, const Twine& To) {
  return ::rename(From.str().c_str(), To.str().c_str()) == 0 ? std::error_code() : lastError();
}

// Follows links in the last component one step at a time, so the final target need not exist. That
// suits output files which are yet to be created.
std::string resolveLinks(StringRef Path) {
  // As many links as the system itself follows before it gives up with ELOOP.
  constexpr unsigned MaxLinks = 40;
  std::string Current = Path.str();
  for (unsigned Followed = 0; Followed != MaxLinks; ++Followed) {
    struct stat Status;
    if (::lstat(Current.c_str(), &Status) != 0 || !S_ISLNK(Status.st_mode))
      return Current;
    std::error_code Error;
    const std::filesystem::path Target = std::filesystem::read_symlink(Current, Error);
    if (Error)
      return Current;
    // A relative target counts from the directory of the link: if /a/b points to c/d, the next
    // path is /a/c/d.
    Current = Target.is_absolute()
                  ? Target.string()
                  : (std::filesystem::path(Current).parent_path() / Target).string();
  }
  return Current;
}

// Makes two spellings of a path comparable even if the file does not exist: weakly_canonical
// resolves the part that exists and tidies the rest. On an error, the absolute path is merely
// normalized by its text.
std::string comparablePath(StringRef Path) {
  std::error_code Error;
  const std::filesystem::path Absolute = std::filesystem::absolute(resolveLinks(Path), Error);
  const std::filesystem::path Result = std::filesystem::weakly_canonical(Absolute, Error);
  return (Error ? Absolute.lexically_normal() : Result).string();
}

bool isStandardStream(const Twine& Path) {
  struct stat File;
  // stat follows links, so a name such as /dev/stdout is recognized too.
  return ::stat(Path.str().c_str(), &File) == 0 && isStandardStream(File);
}

std::error_code createTemporaryFile(const Twine& Prefix, StringRef Suffix, int& FD,
                                    SmallVectorImpl<char>& ResultPath) {
  std::error_code Error;
  do {
    drawTemporaryName(Prefix, Suffix, ResultPath);
    // Creates and opens the file with access for its owner alone. A name that is already taken
    // causes a new draw.
    Error = openFileForWrite(ResultPath, FD, F_ReadWrite | F_Excl, S_IRUSR | S_IWUSR);
  } while (Error == std::errc::file_exists);
  return Error;
}

// Only finds a name and creates no file. The loop runs until access fails: "no such file" is the
// wanted outcome and becomes success, while another error is handed to the caller.
std::error_code createTemporaryFile(const Twine& Prefix, StringRef Suffix,
                                    SmallVectorImpl<char>& ResultPath) {
  std::error_code Error;
  do {
    drawTemporaryName(Prefix, Suffix, ResultPath);
    Error = access(ResultPath, AccessMode::Exists);
  } while (!Error);
  return Error == std::errc::no_such_file_or_directory ? std::error_code() : Error;
}

std::string getMainExecutable(const char* Argv0, void* /*AddressInProgram*/) {
  constexpr const char* Link = "/proc/self/exe";
  // On Linux this link leads to the running binary, however it was started. Where it is absent,
  // Argv0 is looked up instead, and a null Argv0 gives an empty string.
  if (!access(Link, AccessMode::Exists)) {
    std::error_code Ignored;
    return std::filesystem::read_symlink(Link, Ignored);
  }
  return Argv0 ? findProgram(Argv0) : std::string();
}

mapped_file_region::mapped_file_region(int FD, mapmode Mode, uint64_t Length, uint64_t Offset,
                                       std::error_code& Error)
    : Size(Length) {
  // mmap rejects a length of zero. Offset must be a multiple of alignment(), so callers round it
  // down and lengthen the mapping to match.
  assert(Size != 0);
  const int Protection = Mode == ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  // Writes reach the file in ReadWrite mode alone; in the other modes the mapping is private, and
  // changes to it stay in memory.
  const int Sharing = Mode == ReadWrite ? MAP_SHARED : MAP_PRIVATE;
  void* const Address = ::mmap(nullptr, Size, Protection, Sharing, FD, Offset);
  if (Address == MAP_FAILED) {
    Error = lastError();
    return;
  }
  Error.clear();
  Mapping = Address;
}

mapped_file_region::~mapped_file_region() {
  // Mapping is set only after mmap succeeds, so a region whose constructor reported an error has
  // nothing to unmap.
  if (Mapping)
    ::munmap(Mapping, Size);
}

const char* mapped_file_region::const_data() const {
  assert(Mapping && "Mapping failed but used anyway!");
  return static_cast<const char*>(Mapping);
}

unsigned mapped_file_region::alignment() { return Process::getPageSize(); }

} // namespace vorn::sys::fs
