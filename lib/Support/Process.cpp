// The page size, closing descriptors and random numbers.

#include "vorn/Support/Process.h"

#include "vorn/ADT/Hashing.h"
#include "vorn/Support/Errno.h"
#include "vorn/Support/TimeValue.h"

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>

namespace vorn::sys {
namespace {

unsigned getRandomSeed() {
  if (const int FD = ::open("/dev/urandom", O_RDONLY); FD >= 0) {
    unsigned Seed = 0;
    const ssize_t Count = ::read(FD, &Seed, sizeof(Seed));
    ::close(FD);
    if (Count == sizeof(Seed))
      return Seed;
  }
  const TimeValue Now = TimeValue::now();
  return static_cast<unsigned>(hash_combine(Now.Seconds, Now.Nanoseconds, ::getpid()));
}

} // namespace

unsigned Process::getPageSize() {
  static const unsigned PageSize = ::getpagesize();
  return PageSize;
}

std::error_code Process::SafelyCloseFileDescriptor(int FD) {
  sigset_t AllSignals;
  sigset_t SavedMask;
  if (sigfillset(&AllSignals) != 0)
    return lastError();
  if (const int Error = pthread_sigmask(SIG_SETMASK, &AllSignals, &SavedMask))
    return {Error, std::generic_category()};

  const int CloseError = ::close(FD) == 0 ? 0 : errno;
  const int MaskError = pthread_sigmask(SIG_SETMASK, &SavedMask, nullptr);
  return {CloseError != 0 ? CloseError : MaskError, std::generic_category()};
}

unsigned Process::GetRandomNumber() {
  [[maybe_unused]] static const bool Seeded = [] {
    std::srand(getRandomSeed());
    return true;
  }();
  return std::rand();
}

} // namespace vorn::sys
