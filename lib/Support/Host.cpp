// The default target triple.

#include "vorn/Support/Host.h"

#include "vorn/Support/Triple.h"

#include <sys/utsname.h>

namespace vorn::sys {

std::string getDefaultTargetTriple() {
  std::string Text = VORN_DEFAULT_TARGET_TRIPLE;

  // A Darwin triple carries the release of the system we run on, not of the one we were built on.
  constexpr StringRef Darwin = "-darwin";
  if (const size_t At = Text.find(Darwin); At != std::string::npos) {
    Text.resize(At + Darwin.size());
    if (utsname System; uname(&System) == 0)
      Text += System.release;
  }
  return Triple::normalize(Text);
}

} // namespace vorn::sys
