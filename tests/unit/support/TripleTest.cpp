// Normalising target triples.

#include "vorn/Support/ARMTargetParser.h"
#include "vorn/Support/Triple.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>

using namespace vorn;

namespace {

TEST(Triple, Normalize) {
  // The slots are architecture, vendor, system and environment. A known word moves to its own slot
  // and skipped slots stay empty, so "linux" becomes "--linux". Some words are also rewritten:
  // "mingw32" turns into "windows-gnu", and a final "coff" on Windows is dropped while "elf"
  // stays.
  const std::pair<StringRef, StringRef> Cases[] = {
      {"", ""},
      {"-", "-"},
      {"linux", "--linux"},
      {"a-b-i386", "i386-a-b"},
      {"pc-a", "-pc-a"},
      {"x86_64-linux-gnu", "x86_64--linux-gnu"},
      {"x86_64-foo-linux", "x86_64-foo-linux"},
      {"elf-x86_64", "x86_64---elf"},
      {"x86_64-pc-linux-gnu-elf-extra", "x86_64-pc-linux-gnu-elf-extra"},
      {"armv7-linux-androideabi21", "armv7--linux-android21"},
      {"i386-pc-mingw32", "i386-pc-windows-gnu"},
      {"i686-cygwin", "i686--windows-cygnus"},
      {"i686-pc-cygwin-elf", "i686-pc-windows-cygnus-elf"},
      {"x86_64-windows", "x86_64--windows-msvc"},
      {"x86_64-pc-win32-macho", "x86_64-pc-windows-macho"},
      {"x86_64-pc-windows-gnu-elf", "x86_64-pc-windows-gnu-elf"},
      {"x86_64-pc-windows-gnu-coff", "x86_64-pc-windows-gnu"},
  };
  for (const auto& [Given, Normal] : Cases)
    EXPECT_EQ(Triple::normalize(Given), Normal);
}

TEST(Triple, EveryOrderOfKnownComponentsGivesTheSameTriple) {
  // The parts have to start in sorted order, because the loop ends once next_permutation wraps
  // round. Only then are all 24 orders tried.
  std::array<std::string, 4> Parts = {"darwin15", "eabihf", "ibm", "kalimba3"};
  do {
    const std::string Given = Parts[0] + '-' + Parts[1] + '-' + Parts[2] + '-' + Parts[3];
    EXPECT_EQ(Triple::normalize(Given), "kalimba3-ibm-darwin15-eabihf") << Given;
  } while (std::ranges::next_permutation(Parts).found);
}

TEST(Triple, ARMArchitectures) {
  const auto IsRecognized = [](const std::string& Name) {
    // The "x" is no architecture, so a recognized name moves in front of it: "x-armv7" becomes
    // "armv7-x". Any other result counts as not recognized.
    return Triple::normalize("x-" + Name) == Name + "-x";
  };
  for (const char* Name : {"armv7", "armv7eb", "armebv7", "thumbv7m", "aarch64v6m", "armv9"})
    EXPECT_TRUE(IsRecognized(Name)) << Name;
  for (const char* Name : {"thumbv3", "aarch64eb", "armebv7eb", "armv", "armada"})
    EXPECT_FALSE(IsRecognized(Name)) << Name;

  EXPECT_EQ(ARM::parseArchProfile("thumbebv6sm"), ARM::Profile::M);
  EXPECT_EQ(ARM::parseArchProfile("armv7s"), ARM::Profile::None);
  EXPECT_EQ(ARM::parseArchVersion("arm64"), 8u);
  EXPECT_EQ(ARM::parseArchVersion("scale"), 5u);
  // This name passes as an architecture above and still has version 0, so a zero does not prove
  // that the name is unknown.
  EXPECT_EQ(ARM::parseArchVersion("armv9"), 0u);
}

} // namespace
