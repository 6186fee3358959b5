// The signal handler, and the files and callbacks that it looks after.

#include "vorn/Support/Signals.h"

#include "vorn/Support/FileSystem.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/Mutex.h"
#include "vorn/Support/raw_ostream.h"

#include <execinfo.h>
#include <sys/mman.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vorn::sys {
namespace {

/// Requests to stop: they delete the unfinished files.
constexpr std::array InterruptSignals = {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2};

/// Crashes: they also run the callbacks.
constexpr std::array ErrorSignals = {SIGILL,  SIGTRAP, SIGABRT, SIGFPE,  SIGBUS,
                                     SIGSEGV, SIGQUIT, SIGSYS,  SIGXCPU, SIGXFSZ};

/// What a signal did before our handler took it over.
struct SavedAction {
  int Signal;
  struct sigaction Action;
};

std::array<SavedAction, InterruptSignals.size() + ErrorSignals.size()> RegisteredSignalInfo;
size_t NumRegisteredSignals = 0;

/// A file to remove, and the one file that its name must lead to if that is known.
struct FileToRemove {
  std::string Name;
  std::optional<fs::FileIdentity> Identity;
};

// The handler must not allocate these, so it uses only the ones that exist.
ManagedStatic<SmartMutex<true>> SignalsMutex;
ManagedStatic<std::vector<FileToRemove>> FilesToRemove;
ManagedStatic<std::vector<std::pair<void (*)(void*), void*>>> CallBacksToRun;

void restorePreviousActions() {
  for (const auto& [Signal, Action] : std::span(RegisteredSignalInfo).first(NumRegisteredSignals))
    sigaction(Signal, &Action, nullptr);
  NumRegisteredSignals = 0;
}

void SignalHandler(int Signal) {
  // From here on a second signal, or a crash in this very handler, ends the process directly.
  restorePreviousActions();
  sigset_t AllSignals;
  sigfillset(&AllSignals);
  sigprocmask(SIG_UNBLOCK, &AllSignals, nullptr);

  RunInterruptHandlers();
  if (std::ranges::find(ErrorSignals, Signal) != ErrorSignals.end())
    RunSignalHandlers();

  // The output is gone, so the run must not go on, not even after a signal that would not recur.
  raise(Signal);
}

/// Enough for the crash report, which formats and runs the symbolizer.
constexpr size_t SignalStackSize = 256 * 1024;

/// Gives the handler a stack of its own, without which it could not run after a stack overflow.
void installAlternateStack() {
  alignas(std::max_align_t) static char Memory[SignalStackSize];
  const stack_t Stack = {.ss_sp = Memory, .ss_flags = 0, .ss_size = sizeof(Memory)};
  sigaltstack(&Stack, nullptr);
}

void installHandler(int Signal) {
  // Whoever started us with a signal ignored, as nohup does, wants the run to survive it.
  struct sigaction Previous;
  if (sigaction(Signal, nullptr, &Previous) != 0 || Previous.sa_handler == SIG_IGN)
    return;
  RegisteredSignalInfo[NumRegisteredSignals++] = {Signal, Previous};

  struct sigaction Action = {};
  Action.sa_handler = SignalHandler;
  Action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&Action.sa_mask);
  sigaction(Signal, &Action, nullptr);
}

void installHandlers() {
  const std::lock_guard Guard(*SignalsMutex);
  if (NumRegisteredSignals != 0)
    return;
  installAlternateStack();
  std::ranges::for_each(InterruptSignals, installHandler);
  std::ranges::for_each(ErrorSignals, installHandler);
}

void PrintStackTraceSignalHandler(void* /*Cookie*/) { PrintStackTrace(errs()); }

} // namespace

AlternateSignalStack::AlternateSignalStack() {
  // Mapped rather than allocated, as this runs on a new thread, before the program's own work.
  Memory =
      mmap(nullptr, SignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Memory == MAP_FAILED) {
    Memory = nullptr;
    return;
  }
  const stack_t Stack = {.ss_sp = Memory, .ss_flags = 0, .ss_size = SignalStackSize};
  sigaltstack(&Stack, nullptr);
}

AlternateSignalStack::~AlternateSignalStack() {
  if (!Memory)
    return;
  const stack_t None = {.ss_sp = nullptr, .ss_flags = SS_DISABLE, .ss_size = 0};
  sigaltstack(&None, nullptr);
  munmap(Memory, SignalStackSize);
}

bool RemoveFileOnSignal(StringRef FileName, std::string* /*ErrorMessage*/) {
  const std::lock_guard Guard(*SignalsMutex);
  FilesToRemove->push_back({FileName.str(), std::nullopt});
  installHandlers();
  return false;
}

void RemoveFileOnSignal(StringRef FileName, const fs::FileIdentity& Identity) {
  const std::lock_guard Guard(*SignalsMutex);
  FilesToRemove->push_back({FileName.str(), Identity});
  installHandlers();
}

void DontRemoveFileOnSignal(StringRef FileName) {
  const std::lock_guard Guard(*SignalsMutex);
  std::vector<FileToRemove>& Files = *FilesToRemove;
  const auto Last = std::find_if(Files.rbegin(), Files.rend(),
                                 [&](const FileToRemove& File) { return File.Name == FileName; });
  if (Last != Files.rend())
    Files.erase(std::prev(Last.base()));
}

void RunInterruptHandlers() {
  // The mutex is created before the list and destroyed after it.
  if (!FilesToRemove.isConstructed())
    return;
  const std::lock_guard Guard(*SignalsMutex);
  for (const auto& [Name, Identity] : *FilesToRemove)
    fs::discardOutputFile(Name.c_str(), Identity ? &*Identity : nullptr);
}

void AddSignalHandler(void (*Callback)(void*), void* Cookie) {
  CallBacksToRun->emplace_back(Callback, Cookie);
  installHandlers();
}

void RunSignalHandlers() {
  if (!CallBacksToRun.isConstructed())
    return;
  for (const auto& [Callback, Cookie] : *CallBacksToRun)
    Callback(Cookie);
  CallBacksToRun->clear();
}

void PrintStackTraceOnErrorSignal(bool /*DisableCrashDialog*/) {
  // The C library loads its unwinder on the first trace. Load it now, while that is safe, and not
  // in a crashing process that may hold the allocator's lock.
  void* Frame;
  backtrace(&Frame, 1);
  AddSignalHandler(PrintStackTraceSignalHandler, nullptr);
}

} // namespace vorn::sys
