// The known ARM architectures and the spellings of their names.

#include "vorn/Support/ARMTargetParser.h"

#include "vorn/ADT/StringExtras.h"

#include <algorithm>
#include <iterator>

namespace vorn::ARM {
namespace {

struct Architecture {
  StringRef Name;
  unsigned Version;
  Profile ArchProfile = Profile::None;
};

constexpr Architecture ARCHNames[] = {
    {"invalid", 0},
    {"armv2", 2},
    {"armv2a", 2},
    {"armv3", 3},
    {"armv3m", 3},
    {"armv4", 4},
    {"armv4t", 4},
    {"armv5t", 5},
    {"armv5te", 5},
    {"armv5tej", 5},
    {"armv6", 6},
    {"armv6k", 6},
    {"armv6t2", 6},
    {"armv6kz", 6},
    {"armv6-m", 6, Profile::M},
    {"armv7-a", 7, Profile::A},
    {"armv7-r", 7, Profile::R},
    {"armv7-m", 7, Profile::M},
    {"armv7e-m", 7, Profile::M},
    {"armv8-a", 8, Profile::A},
    {"armv8.1-a", 8, Profile::A},
    {"armv8.2-a", 8, Profile::A},
    {"armv8-m.base", 8, Profile::M},
    {"armv8-m.main", 8, Profile::M},
    {"iwmmxt", 5},
    {"iwmmxt2", 5},
    {"xscale", 5},
    {"armv7s", 7},
    {"armv7k", 7, Profile::A},
};

struct Synonym {
  StringRef Spelling;
  StringRef Meaning;
};

constexpr Synonym Synonyms[] = {
    {"v5", "v5t"},
    {"v5e", "v5te"},
    {"v6j", "v6"},
    {"v6hl", "v6k"},
    {"v6m", "v6-m"},
    {"v6sm", "v6-m"},
    {"v6s-m", "v6-m"},
    {"v6z", "v6kz"},
    {"v6zk", "v6kz"},
    {"v7", "v7-a"},
    {"v7a", "v7-a"},
    {"v7hl", "v7-a"},
    {"v7l", "v7-a"},
    {"v7r", "v7-r"},
    {"v7m", "v7-m"},
    {"v7em", "v7e-m"},
    {"v8", "v8-a"},
    {"v8a", "v8-a"},
    {"aarch64", "v8-a"},
    {"arm64", "v8-a"},
    {"v8.1a", "v8.1-a"},
    {"v8.2a", "v8.2-a"},
    {"v8m.base", "v8-m.base"},
    {"v8m.main", "v8-m.main"},
};

/// The length of the instruction set's name at the start of `Name`; 0 if there is none.
size_t prefixLength(StringRef Name) {
  for (const StringRef Prefix : {"arm64", "arm", "thumb", "aarch64_be", "aarch64"}) {
    if (Name.starts_with(Prefix))
      return Prefix.size();
  }
  return 0;
}

const Architecture& architectureOf(StringRef Name) {
  return ARCHNames[parseArch(getCanonicalArchName(Name))];
}

} // namespace

StringRef getCanonicalArchName(StringRef Name) {
  // AArch64 marks big-endian with _be instead.
  if (Name.starts_with("aarch64") && Name.contains("eb"))
    return {};

  const size_t Prefix = prefixLength(Name);
  StringRef Rest = Name.substr(Prefix);
  if (Prefix != 0 && Rest.starts_with("eb"))
    Rest = Rest.drop_front(2);
  else if (Rest.ends_with("eb"))
    Rest = Rest.drop_back(2);

  if (Rest.empty())
    return Name;
  if (Prefix == 0)
    return Rest;
  const bool IsVersion =
      Rest.size() >= 2 && Rest[0] == 'v' && isDigit(Rest[1]) && !Rest.contains("eb");
  return IsVersion ? Rest : StringRef();
}

unsigned parseArch(StringRef Name) {
  StringRef Wanted = getCanonicalArchName(Name);
  if (const Synonym* Found = std::ranges::find(Synonyms, Wanted, &Synonym::Spelling);
      Found != std::end(Synonyms))
    Wanted = Found->Meaning;

  // An empty name ends every entry, and so finds the invalid one.
  const Architecture* const Found = std::ranges::find_if(
      ARCHNames, [&](const Architecture& Known) { return Known.Name.ends_with(Wanted); });
  return Found == std::end(ARCHNames) ? 0 : Found - ARCHNames;
}

ISA parseArchISA(StringRef Name) {
  if (Name.starts_with("aarch64") || Name.starts_with("arm64"))
    return ISA::AArch64;
  if (Name.starts_with("thumb"))
    return ISA::Thumb;
  return Name.starts_with("arm") ? ISA::Arm : ISA::Invalid;
}

Endian parseArchEndian(StringRef Name) {
  if (Name.starts_with("armeb") || Name.starts_with("thumbeb") || Name.starts_with("aarch64_be"))
    return Endian::Big;
  if (Name.starts_with("arm") || Name.starts_with("thumb"))
    return Name.ends_with("eb") ? Endian::Big : Endian::Little;
  return Name.starts_with("aarch64") ? Endian::Little : Endian::Invalid;
}

Profile parseArchProfile(StringRef Name) { return architectureOf(Name).ArchProfile; }

unsigned parseArchVersion(StringRef Name) { return architectureOf(Name).Version; }

} // namespace vorn::ARM
