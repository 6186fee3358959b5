// Starting child processes and waiting for them.

#include "vorn/Support/Program.h"

#include "vorn/ADT/SmallString.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/Errno.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/Path.h"
#include "vorn/Support/Watchdog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cassert>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn::sys {
namespace {

// The exit statuses by which a child tells that it never became the program, as in the shell.
constexpr int NotExecutableStatus = 126;
constexpr int NotFoundStatus = 127;

constexpr mode_t RedirectionMode = 0666;

/// Where one standard stream of the child goes.
struct Redirection {
  int FD;
  std::string File;
  /// Standard error shares the descriptor of standard output; opened twice, the file would have
  /// two positions and the streams would overwrite each other.
  bool JoinsOutput;

  int getOpenFlags() const { return FD == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT; }
};

/// Everything a child is started with.
struct Command {
  std::string Program;
  char* const* Args;
  char* const* Environment;
  std::vector<Redirection> Redirections;
};

void setMessage(std::string* Message, const Twine& Text) {
  if (Message)
    *Message = Text.str();
}

void MakeErrMsg(std::string* Message, StringRef Prefix, int ErrorNumber) {
  setMessage(Message, Prefix + ": " + StrError(ErrorNumber));
}

std::vector<Redirection> collectRedirections(const StringRef* const* Redirects) {
  std::vector<Redirection> Result;
  for (const int FD : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (!Redirects || !Redirects[FD])
      continue;
    const StringRef File = *Redirects[FD];
    const StringRef* const Output = Redirects[STDOUT_FILENO];
    Result.push_back({FD, File.empty() ? "/dev/null" : File.str(),
                      FD == STDERR_FILENO && Output && *Output == File});
  }
  return Result;
}

bool addFileAction(posix_spawn_file_actions_t& Actions, const Redirection& Stream,
                   std::string* Message) {
  const int Error = Stream.JoinsOutput
                        ? posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, Stream.FD)
                        : posix_spawn_file_actions_addopen(&Actions, Stream.FD, Stream.File.c_str(),
                                                           Stream.getOpenFlags(), RedirectionMode);
  if (Error != 0)
    MakeErrMsg(Message, Stream.JoinsOutput ? "Can't redirect stderr to stdout" : "Cannot dup2",
               Error);
  return Error == 0;
}

bool spawn(ProcessInfo& Child, const Command& Run, std::string* Message) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  bool Succeeded = std::ranges::all_of(Run.Redirections, [&](const Redirection& Stream) {
    return addFileAction(Actions, Stream, Message);
  });
  if (Succeeded) {
    const int Error =
        posix_spawn(&Child.Pid, Run.Program.c_str(), &Actions, nullptr, Run.Args, Run.Environment);
    Succeeded = Error == 0;
    if (!Succeeded)
      MakeErrMsg(Message, "posix_spawn failed", Error);
  }
  posix_spawn_file_actions_destroy(&Actions);
  return Succeeded;
}

bool redirectOwnStream(const Redirection& Stream) {
  if (Stream.JoinsOutput)
    return ::dup2(STDOUT_FILENO, Stream.FD) != -1;
  const int FD = ::open(Stream.File.c_str(), Stream.getOpenFlags(), RedirectionMode);
  if (FD == -1 || ::dup2(FD, Stream.FD) == -1)
    return false;
  if (FD != Stream.FD)
    ::close(FD);
  return true;
}

/// The life of a forked child. It can tell its parent of a failure only by its exit status.
[[noreturn]] void becomeProgram(const Command& Run, unsigned MemoryLimitInMiB) {
  if (!std::ranges::all_of(Run.Redirections, redirectOwnStream))
    ::_exit(NotExecutableStatus);

  for (const auto Resource : {RLIMIT_DATA, RLIMIT_RSS, RLIMIT_AS}) {
    rlimit Limit = {};
    ::getrlimit(Resource, &Limit);
    Limit.rlim_cur = rlim_t{MemoryLimitInMiB} << 20;
    ::setrlimit(Resource, &Limit);
  }
  ::execve(Run.Program.c_str(), Run.Args, Run.Environment);
  ::_exit(errno == ENOENT ? NotFoundStatus : NotExecutableStatus);
}

/// Starts the child; true on success.
bool Execute(ProcessInfo& Child, const Command& Run, unsigned MemoryLimitInMiB,
             std::string* Message) {
  if (fs::access(Run.Program, fs::AccessMode::Exists)) {
    setMessage(Message, "Executable \"" + Run.Program + "\" doesn't exist!");
    return false;
  }
  // Spawning is cheaper than forking, but cannot set resource limits.
  if (MemoryLimitInMiB == 0)
    return spawn(Child, Run, Message);

  const pid_t Pid = ::fork();
  if (Pid == -1) {
    MakeErrMsg(Message, "Couldn't fork", errno);
    return false;
  }
  if (Pid == 0)
    becomeProgram(Run, MemoryLimitInMiB);
  Child.Pid = Pid;
  return true;
}

pid_t waitUntilEnded(pid_t Pid, int& Status) {
  return retryIfInterrupted([&] { return ::waitpid(Pid, &Status, 0); });
}

/// Exists only to make SIGALRM interrupt a wait instead of ending the process.
void TimeOutHandler(int /*Signal*/) {}

/// Like waitpid, but fails with EINTR when the time is up.
pid_t waitAtMost(unsigned Seconds, pid_t Pid, int& Status) {
  struct sigaction Action = {};
  struct sigaction Previous;
  Action.sa_handler = TimeOutHandler;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGALRM, &Action, &Previous);
  const pid_t Result = [&] {
    const Watchdog TimeLimit(Seconds);
    return ::waitpid(Pid, &Status, 0);
  }();
  sigaction(SIGALRM, &Previous, nullptr);
  return Result;
}

void killOverdueChild(pid_t Pid, std::string* Message) {
  ::kill(Pid, SIGKILL);
  int Status = 0;
  if (waitUntilEnded(Pid, Status) == Pid)
    MakeErrMsg(Message, "Child timed out", 0);
  else
    MakeErrMsg(Message, "Child timed out but wouldn't die", errno);
}

int decodeStatus(int Status, std::string* Message) {
  if (WIFSIGNALED(Status)) {
    setMessage(Message,
               Twine(strsignal(WTERMSIG(Status))) + (WCOREDUMP(Status) ? " (core dumped)" : ""));
    return ProcessInfo::Killed;
  }
  if (!WIFEXITED(Status))
    return 0;

  switch (WEXITSTATUS(Status)) {
    case NotFoundStatus:
      setMessage(Message, StrError(ENOENT));
      return ProcessInfo::CouldNotRun;
    case NotExecutableStatus:
      setMessage(Message, "Program could not be executed");
      return ProcessInfo::CouldNotRun;
    default:
      return WEXITSTATUS(Status);
  }
}

} // namespace

ErrorOr<std::string> findProgramByName(StringRef Name, ArrayRef<StringRef> Directories) {
  assert(!Name.empty() && "Must have a name!");
  if (Name.contains('/'))
    return Name.str();

  SmallVector<StringRef, 16> SearchPath;
  if (const char* Value = std::getenv("PATH"); Value && Directories.empty()) {
    SplitString(Value, SearchPath, ":");
    Directories = SearchPath;
  }
  for (const StringRef Directory : Directories) {
    if (Directory.empty())
      continue;
    SmallString<128> Candidate;
    path::append(Candidate, Directory, Name);
    if (fs::can_execute(Candidate))
      return Candidate.str().str();
  }
  return std::errc::no_such_file_or_directory;
}

int ExecuteAndWait(StringRef Program, const char* const* Args, const char* const* Environment,
                   const StringRef* const* Redirects, unsigned SecondsToWait,
                   unsigned MemoryLimitInMiB, std::string* ErrorMessage, bool* StartFailed) {
  // The system's signatures lack a const for historical reasons; the strings are only read.
  const Command Run = {Program.str(), const_cast<char* const*>(Args),
                       Environment ? const_cast<char* const*>(Environment) : environ,
                       collectRedirections(Redirects)};
  ProcessInfo Child;
  const bool Started = Execute(Child, Run, MemoryLimitInMiB, ErrorMessage);
  if (StartFailed)
    *StartFailed = !Started;
  if (!Started)
    return ProcessInfo::CouldNotRun;
  return Wait(Child, SecondsToWait, /*UntilEnded=*/SecondsToWait == 0, ErrorMessage).ReturnCode;
}

ProcessInfo Wait(const ProcessInfo& Child, unsigned SecondsToWait, bool UntilEnded,
                 std::string* ErrorMessage) {
  assert(Child.Pid != 0 && "invalid pid to wait on, process not started?");
  const bool HasTimeLimit = !UntilEnded && SecondsToWait != 0;
  int Status = 0;
  const pid_t Pid = UntilEnded     ? waitUntilEnded(Child.Pid, Status)
                    : HasTimeLimit ? waitAtMost(SecondsToWait, Child.Pid, Status)
                                   : ::waitpid(Child.Pid, &Status, WNOHANG);
  if (Pid == Child.Pid)
    return {Pid, decodeStatus(Status, ErrorMessage)};
  if (Pid == 0)
    return {};
  if (HasTimeLimit && errno == EINTR) {
    killOverdueChild(Child.Pid, ErrorMessage);
    return {Pid, ProcessInfo::Killed};
  }
  MakeErrMsg(ErrorMessage, "Error waiting for child process", errno);
  return {Pid, ProcessInfo::CouldNotRun};
}

} // namespace vorn::sys
