// Locks. The generator runs one thread, but the library guards its process-wide state all the same.

#pragma once

#include <pthread.h>
#include <atomic>

namespace vorn {

constexpr bool vorn_is_multithreaded() { return true; }

namespace sys {

inline void MemoryFence() { std::atomic_thread_fence(std::memory_order_seq_cst); }

/// A POSIX mutex. A recursive one may be locked again by the thread that holds it.
class MutexImpl {
public:
  explicit MutexImpl(bool Recursive);
  MutexImpl(const MutexImpl&) = delete;
  MutexImpl& operator=(const MutexImpl&) = delete;
  ~MutexImpl() { pthread_mutex_destroy(&Handle); }

  /// Both return true on success.
  bool acquire() { return pthread_mutex_lock(&Handle) == 0; }
  bool release() { return pthread_mutex_unlock(&Handle) == 0; }

private:
  pthread_mutex_t Handle;
};

/// A recursive mutex for use with the standard lock guards. With `OnlyIfMultithreaded` it would
/// cost nothing in a library built for a single thread.
template <bool OnlyIfMultithreaded>
class SmartMutex {
public:
  void lock() {
    if constexpr (IsNeeded)
      Impl.acquire();
  }

  void unlock() {
    if constexpr (IsNeeded)
      Impl.release();
  }

private:
  static constexpr bool IsNeeded = !OnlyIfMultithreaded || vorn_is_multithreaded();

  MutexImpl Impl{/*Recursive=*/true};
};

} // namespace sys
} // namespace vorn
