// Construction of POSIX mutexes.

#include "vorn/Support/Mutex.h"

#include <cassert>

namespace vorn::sys {

MutexImpl::MutexImpl(bool Recursive) {
  pthread_mutexattr_t Attributes;
  pthread_mutexattr_init(&Attributes);
  pthread_mutexattr_settype(&Attributes,
                            Recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  [[maybe_unused]] const int Error = pthread_mutex_init(&Handle, &Attributes);
  assert(Error == 0 && "cannot create a mutex");
  pthread_mutexattr_destroy(&Attributes);
}

} // namespace vorn::sys
