// Running a piece of work on a thread whose stack has a size of our choosing, whatever the system's
// limit for the stack of the main thread.

#pragma once

#include <cstddef>
#include <type_traits>

namespace vorn::sys {

/// Runs `Work(Context)` on a new thread with a stack of `StackSize` bytes and returns its result
/// once the thread has ended; if no thread can be made, runs it on the calling thread instead.
///
/// The calling thread blocks every signal while it waits, so that signals reach the thread at
/// work, which has a stack of its own for the signal handler and whose crash report continues that
/// of the caller. Only one of the two threads runs at any time.
int runOnStack(size_t StackSize, int (*Work)(void*), void* Context);

template <typename Callable>
int runOnStack(size_t StackSize, Callable&& Work) {
  using Function = std::remove_reference_t<Callable>;
  return runOnStack(
      StackSize, [](void* Context) -> int { return (*static_cast<Function*>(Context))(); }, &Work);
}

} // namespace vorn::sys
