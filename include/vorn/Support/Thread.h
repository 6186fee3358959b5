// Running a piece of work on a thread whose stack has a size of our choosing, whatever the system's
// limit for the stack of the main thread.

#pragma once

#include <cstddef>
#include <type_traits>

namespace vorn::sys {

/// Runs `Work(Context, Stack)` on a new thread with a stack of `StackSize` bytes and returns its
/// result once the thread has ended. `Stack` is the stack that the work has: `StackSize`, or, if no
/// thread can be made, what is left of the calling thread's stack, on which it then runs.
///
/// The calling thread blocks every signal while it waits, so that signals reach the thread at
/// work, which has a stack of its own for the signal handler and whose crash report continues that
/// of the caller. Only one of the two threads runs at any time.
int runOnStack(size_t StackSize, int (*Work)(void*, size_t), void* Context);

/// The same for a callable that takes the size of its stack, or nothing.
template <typename Callable>
int runOnStack(size_t StackSize, Callable&& Work) {
  using Function = std::remove_reference_t<Callable>;
  return runOnStack(
      StackSize,
      [](void* Context, [[maybe_unused]] size_t Stack) -> int {
        Function& Run = *static_cast<Function*>(Context);
        if constexpr (std::is_invocable_v<Function&, size_t>)
          return Run(Stack);
        else
          return Run();
      },
      &Work);
}

/// The bytes between the caller's frame and the far end of its thread's stack, as far as the
/// stack may grow: for the main thread, the limit that the system sets on its stack.
size_t stackLeft();

} // namespace vorn::sys
