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

void Process::OpenClosedStandardStreams() {
  for (const int FD : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(FD, F_GETFD) != -1 || errno != EBADF)
      continue;
    // Reading the input from a closed standard input, or writing the output to a closed standard
    // output, must still fail, so these two are opened the other way round and refuse as before;
    // what goes to a closed standard error is dropped. The lower ones are open by now, so this
    // takes the free one.
    const int Mode = FD == STDOUT_FILENO ? O_RDONLY : O_WRONLY;
    const int Opened = retryIfInterrupted([&] { return ::open("/dev/null", Mode); });
    if (Opened >= 0 && Opened != FD) {
      ::dup2(Opened, FD);
      ::close(Opened);
    }
  }
}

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
