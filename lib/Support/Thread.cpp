// A thread with a stack of a given size, started and awaited with the POSIX calls.

#include "vorn/Support/Thread.h"

#include "vorn/Support/PrettyStackTrace.h"
#include "vorn/Support/Signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <cstdint>

namespace vorn::sys {
namespace {

/// What the new thread needs from the one that waits for it.
struct Start {
  int (*Work)(void*, size_t);
  size_t StackSize;
  void* Context;
  sigset_t CallerMask;
  const PrettyStackTraceEntry* CallerEntries;
  int Result = 0;
};

void* runStart(void* Argument) {
  Start& Run = *static_cast<Start*>(Argument);
  {
    const AlternateSignalStack HandlerStack;
    const PrettyStackTraceContinuation Entries(Run.CallerEntries);
    pthread_sigmask(SIG_SETMASK, &Run.CallerMask, nullptr);
    Run.Result = Run.Work(Run.Context, Run.StackSize);
    // No signal may arrive once the handler's stack is gone.
    sigset_t All;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, nullptr);
  }
  return nullptr;
}

/// What is left of the main thread's stack where its bounds cannot be read, as without /proc: half
/// the limit that the system sets on it, as the arguments and the environment may take a quarter.
size_t stackFromLimit() {
  rlimit Limit;
  if (getrlimit(RLIMIT_STACK, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
    return SIZE_MAX;
  return Limit.rlim_cur / 2;
}

} // namespace

int runOnStack(size_t StackSize, int (*Work)(void*, size_t), void* Context) {
  Start Run = {.Work = Work,
               .StackSize = StackSize,
               .Context = Context,
               .CallerMask = {},
               .CallerEntries = currentPrettyStackTrace()};
  sigset_t All;
  sigfillset(&All);
  pthread_sigmask(SIG_SETMASK, &All, &Run.CallerMask);

  pthread_attr_t Attributes;
  pthread_t Thread;
  bool Started = pthread_attr_init(&Attributes) == 0;
  if (Started) {
    Started = pthread_attr_setstacksize(&Attributes, StackSize) == 0 &&
              pthread_create(&Thread, &Attributes, runStart, &Run) == 0;
    pthread_attr_destroy(&Attributes);
  }
  if (Started)
    pthread_join(Thread, nullptr);

  pthread_sigmask(SIG_SETMASK, &Run.CallerMask, nullptr);
  return Started ? Run.Result : Work(Context, stackLeft());
}

size_t stackLeft() {
  pthread_attr_t Attributes;
  void* Low = nullptr;
  size_t Size = 0;
  bool Known = pthread_getattr_np(pthread_self(), &Attributes) == 0;
  if (Known) {
    Known = pthread_attr_getstack(&Attributes, &Low, &Size) == 0;
    pthread_attr_destroy(&Attributes);
  }
  if (!Known)
    return stackFromLimit();
  const auto Frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const auto End = reinterpret_cast<uintptr_t>(Low);
  return Frame > End ? Frame - End : 0;
}

} // namespace vorn::sys
