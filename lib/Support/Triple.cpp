// Recognising the components of a target triple and putting them in order.

#include "vorn/Support/Triple.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/ARMTargetParser.h"

#include <array>
#include <cassert>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using Arch = Triple::ArchType;
using Vendor = Triple::VendorType;
using OS = Triple::OSType;
using Environment = Triple::EnvironmentType;
using Format = Triple::ObjectFormatKind;

// Brings the dash-separated components of a target triple into the order architecture, vendor,
// system, environment. Tables of spellings decide what kind a component is. Normalizer first marks
// the components that already stand in their places, then fills each other place in turn with the
// first loose component that fits, moving the rest around the marked ones. Only after that are
// Android and Windows names respelled, since this step looks components up by place. An object
// format met on the way is remembered, because the Windows spelling depends on it.
template <class Kind>
struct Spelling {
  StringRef Name;
  Kind Value;
};

// These names must match as a whole. Anything not listed, such as an ARM name with a version, goes
// on to parseARMArch.
constexpr Spelling<Arch> ArchNames[] = {
    {"arm", Arch::Arm},
    {"xscale", Arch::Arm},
    {"armeb", Arch::ArmBig},
    {"xscaleeb", Arch::ArmBig},
    {"aarch64", Arch::AArch64},
    {"arm64", Arch::AArch64},
    {"aarch64_be", Arch::AArch64Big},
    {"avr", Arch::Avr},
    {"bpf", Arch::BpfLittle},
    {"bpf_le", Arch::BpfLittle},
    {"bpfel", Arch::BpfLittle},
    {"bpf_be", Arch::BpfBig},
    {"bpfeb", Arch::BpfBig},
    {"hexagon", Arch::Hexagon},
    {"mips", Arch::Mips},
    {"mipseb", Arch::Mips},
    {"mipsallegrex", Arch::Mips},
    {"mipsel", Arch::MipsLittle},
    {"mipsallegrexel", Arch::MipsLittle},
    {"mips64", Arch::Mips64},
    {"mips64eb", Arch::Mips64},
    {"mips64el", Arch::Mips64Little},
    {"msp430", Arch::Msp430},
    {"powerpc", Arch::PowerPC},
    {"ppc32", Arch::PowerPC},
    {"powerpc64", Arch::PowerPC64},
    {"ppu", Arch::PowerPC64},
    {"ppc64", Arch::PowerPC64},
    {"powerpc64le", Arch::PowerPC64Little},
    {"ppc64le", Arch::PowerPC64Little},
    {"r600", Arch::R600},
    {"amdgcn", Arch::AmdGcn},
    {"sparc", Arch::Sparc},
    {"sparcv9", Arch::SparcV9},
    {"sparc64", Arch::SparcV9},
    {"sparcel", Arch::SparcLittle},
    {"s390x", Arch::SystemZ},
    {"systemz", Arch::SystemZ},
    {"tce", Arch::Tce},
    {"thumb", Arch::Thumb},
    {"thumbeb", Arch::ThumbBig},
    {"i386", Arch::X86},
    {"i486", Arch::X86},
    {"i586", Arch::X86},
    {"i686", Arch::X86},
    {"i786", Arch::X86},
    {"i886", Arch::X86},
    {"i986", Arch::X86},
    {"amd64", Arch::X86_64},
    {"x86_64", Arch::X86_64},
    {"x86_64h", Arch::X86_64},
    {"xcore", Arch::XCore},
    {"nvptx", Arch::NvPtx},
    {"nvptx64", Arch::NvPtx64},
    {"le32", Arch::Le32},
    {"le64", Arch::Le64},
    {"amdil", Arch::AmdIl},
    {"amdil64", Arch::AmdIl64},
    {"hsail", Arch::Hsail},
    {"hsail64", Arch::Hsail64},
    {"spir", Arch::Spir},
    {"spir64", Arch::Spir64},
    {"shave", Arch::Shave},
    {"lanai", Arch::Lanai},
    {"wasm32", Arch::Wasm32},
    {"wasm64", Arch::Wasm64},
};

constexpr Spelling<Vendor> VendorNames[] = {
    {"apple", Vendor::Apple},   {"pc", Vendor::PC},     {"scei", Vendor::Scei},
    {"bgp", Vendor::Bgp},       {"bgq", Vendor::Bgq},   {"fsl", Vendor::Fsl},
    {"ibm", Vendor::Ibm},       {"img", Vendor::Img},   {"mti", Vendor::Mti},
    {"nvidia", Vendor::Nvidia}, {"csr", Vendor::Csr},   {"myriad", Vendor::Myriad},
    {"amd", Vendor::Amd},       {"mesa", Vendor::Mesa},
};

// Matched as prefixes, so that a version may follow, as in "darwin10". The names mingw and cygwin
// are not listed here; fits accepts them separately.
constexpr Spelling<OS> OSPrefixes[] = {
    {"cloudabi", OS::CloudAbi}, {"darwin", OS::Darwin},     {"dragonfly", OS::DragonFly},
    {"freebsd", OS::FreeBsd},   {"ios", OS::Ios},           {"kfreebsd", OS::KFreeBsd},
    {"linux", OS::Linux},       {"lv2", OS::Lv2},           {"macosx", OS::MacOsX},
    {"netbsd", OS::NetBsd},     {"openbsd", OS::OpenBsd},   {"solaris", OS::Solaris},
    {"win32", OS::Windows},     {"windows", OS::Windows},   {"haiku", OS::Haiku},
    {"minix", OS::Minix},       {"rtems", OS::Rtems},       {"nacl", OS::NaCl},
    {"cnk", OS::Cnk},           {"bitrig", OS::Bitrig},     {"aix", OS::Aix},
    {"cuda", OS::Cuda},         {"nvcl", OS::NvCl},         {"amdhsa", OS::AmdHsa},
    {"ps4", OS::Ps4},           {"elfiamcu", OS::ElfIamcu}, {"tvos", OS::TvOs},
    {"watchos", OS::WatchOs},   {"mesa3d", OS::Mesa3D},
};

/// Where one name begins with another, the longer comes first.
constexpr Spelling<Environment> EnvironmentPrefixes[] = {
    {"gnueabihf", Environment::GnuEabiHf}, {"gnueabi", Environment::GnuEabi},
    {"gnux32", Environment::GnuX32},       {"gnu", Environment::Gnu},
    {"code16", Environment::Code16},       {"eabihf", Environment::EabiHf},
    {"eabi", Environment::Eabi},           {"android", Environment::Android},
    {"msvc", Environment::Msvc},           {"itanium", Environment::Itanium},
    {"cygnus", Environment::Cygnus},       {"amdopencl", Environment::AmdOpenCl},
    {"coreclr", Environment::CoreClr},
};

// The order must follow that of the enumeration after Unknown, because getFormatName uses the
// value less one as an index.
constexpr Spelling<Format> FormatSuffixes[] = {
    {"coff", Format::Coff},
    {"elf", Format::Elf},
    {"macho", Format::MachO},
};

/// The value of the first spelling that `Matches`.
template <class Kind, size_t Size>
Kind classify(const Spelling<Kind> (&Table)[Size], auto Matches) {
  // The first match wins, which is why the order of a table matters where names are matched as
  // prefixes.
  for (const auto& [Name, Value] : Table) {
    if (Matches(Name))
      return Value;
  }
  return Kind::Unknown;
}

Arch parseARMArch(StringRef Text) {
  const ARM::ISA InstructionSet = ARM::parseArchISA(Text);
  const StringRef Version = ARM::getCanonicalArchName(Text);
  if (InstructionSet == ARM::ISA::Invalid || Version.empty())
    return Arch::Unknown;
  // Thumb came with version 4, and the M profile of version 6 has nothing else.
  if (InstructionSet == ARM::ISA::Thumb && (Version.starts_with("v2") || Version.starts_with("v3")))
    return Arch::Unknown;
  // This holds whatever instruction set the name spells, so an M profile name of version 6 gives
  // Thumb even if it begins with arm.
  const bool IsThumbOnly =
      ARM::parseArchProfile(Version) == ARM::Profile::M && ARM::parseArchVersion(Version) == 6;

  const bool IsBig = ARM::parseArchEndian(Text) == ARM::Endian::Big;
  if (InstructionSet == ARM::ISA::Thumb || IsThumbOnly)
    return IsBig ? Arch::ThumbBig : Arch::Thumb;
  if (InstructionSet == ARM::ISA::AArch64)
    return IsBig ? Arch::AArch64Big : Arch::AArch64;
  return IsBig ? Arch::ArmBig : Arch::Arm;
}

Arch parseArch(StringRef Text) {
  // Any ending is accepted, so this cannot be an entry of ArchNames, where whole names are
  // compared.
  if (Text.starts_with("kalimba"))
    return Arch::Kalimba;
  const Arch Listed = classify(ArchNames, [&](StringRef Name) { return Text == Name; });
  return Listed != Arch::Unknown ? Listed : parseARMArch(Text);
}

Vendor parseVendor(StringRef Text) {
  return classify(VendorNames, [&](StringRef Name) { return Text == Name; });
}

OS parseOS(StringRef Text) {
  return classify(OSPrefixes, [&](StringRef Name) { return Text.starts_with(Name); });
}

Environment parseEnvironment(StringRef Text) {
  return classify(EnvironmentPrefixes, [&](StringRef Name) { return Text.starts_with(Name); });
}

Format parseFormat(StringRef Text) {
  return classify(FormatSuffixes, [&](StringRef Name) { return Text.ends_with(Name); });
}

// Kind must not be Unknown, which would give the index -1. respellWindows calls this only for ELF
// and Mach-O.
StringRef getFormatName(Format Kind) { return FormatSuffixes[static_cast<int>(Kind) - 1].Name; }

/// The components of one triple on their way to their places.
class Normalizer {
public:
  explicit Normalizer(StringRef Text) {
    SmallVector<StringRef, 5> Pieces;
    Text.split(Pieces, '-');
    for (const StringRef Piece : Pieces)
      Components.push_back(Piece.str());
  }

  std::string run() {
    fixComponentsInPlace();
    // The places are filled from left to right, and each one filled is fixed for those that
    // follow. A fifth component has no turn of its own.
    for (size_t Place = 0; Place != Fixed.size(); ++Place) {
      if (!Fixed[Place])
        fill(Place);
    }
    respellAndroid();
    respellWindows();
    return join(Components, "-");
  }

private:
  // FormatPlace is the index of the fifth component and also the number of places that Fixed keeps
  // track of.
  enum : size_t { ArchPlace, VendorPlace, OSPlace, EnvironmentPlace, FormatPlace };

  void fixComponentsInPlace();
  void fill(size_t Place);
  bool fits(StringRef Component, size_t Place);
  void insertAt(size_t Index, std::string Component);
  void respellAndroid();
  void respellWindows();

  // A place beyond the end reads as empty, so short triples need no checks of their own.
  StringRef at(size_t Index) const {
    return Index < Components.size() ? StringRef(Components[Index]) : StringRef();
  }
  bool isFixed(size_t Index) const { return Index < Fixed.size() && Fixed[Index]; }
  // Steps over fixed places. As those hold existing components, the result for an existing index
  // is at most one past the last component, where insertAt can append.
  size_t nextUnfixed(size_t Index) const {
    do
      ++Index;
    while (isFixed(Index));
    return Index;
  }

  std::vector<std::string> Components;
  /// The places that hold a component of their kind, which stays where it is.
  std::array<bool, FormatPlace> Fixed = {};
  // Set from the fifth component or by fits, and read by respellWindows.
  Format ObjectFormat = Format::Unknown;
};

void Normalizer::fixComponentsInPlace() {
  // The values stand in the order of the places. A mingw or cygwin name is not fixed here, even in
  // the system's place, but fill can still settle it there.
  Fixed = {parseArch(at(ArchPlace)) != Arch::Unknown,
           parseVendor(at(VendorPlace)) != Vendor::Unknown, parseOS(at(OSPlace)) != OS::Unknown,
           parseEnvironment(at(EnvironmentPlace)) != Environment::Unknown};
  ObjectFormat = parseFormat(at(FormatPlace));
}

/// Tells whether the component belongs in the place. An object format may stand in for a missing
/// environment, and is then noted as the triple's format.
bool Normalizer::fits(StringRef Component, size_t Place) {
  switch (Place) {
    case ArchPlace:
      return parseArch(Component) != Arch::Unknown;
    case VendorPlace:
      return parseVendor(Component) != Vendor::Unknown;
    case OSPlace:
      // These two are not systems known to parseOS. They are let in because respellWindows turns
      // them into windows with a matching environment.
      return parseOS(Component) != OS::Unknown || Component.starts_with("cygwin") ||
             Component.starts_with("mingw");
    default:
      // The environment is tried first, so a component that could be read as both does not change
      // the format.
      if (parseEnvironment(Component) != Environment::Unknown)
        return true;
      if (parseFormat(Component) == Format::Unknown)
        return false;
      // The search in fill stops at the first component that fits, so the format noted here is
      // that of the component it places.
      ObjectFormat = parseFormat(Component);
      return true;
  }
}

/// Moves the first loose component that fits into the place.
void Normalizer::fill(size_t Place) {
  size_t Index = 0;
  while (Index != Components.size() && (isFixed(Index) || !fits(Components[Index], Place)))
    ++Index;
  // With no candidate the place is left as it is, possibly still holding a loose component that
  // nobody recognised.
  if (Index == Components.size())
    return;

  [[maybe_unused]] const std::string Moved = Components[Index];
  // Taking the component out leaves a gap behind it, which ends the shifting. In "foo-i386", i386
  // goes to the front and foo moves into the gap, giving "i386-foo".
  if (Index > Place)
    insertAt(Place, std::exchange(Components[Index], ""));
  // A component too far to the left is pushed right by blanks put in before it. In "i386-linux",
  // linux stands at 1 and belongs at 2, so one blank is inserted and the result is "i386--linux".
  for (; Index < Place; Index = nextUnfixed(Index))
    insertAt(Index, "");
  assert(Components[Place] == Moved && "Component moved wrong!");
  Fixed[Place] = true;
}

/// Puts a component at `Index`. The loose ones from there on make way, up to the first gap.
void Normalizer::insertAt(size_t Index, std::string Component) {
  do {
    // The appended component is empty, so the swap that follows picks up nothing and the loop
    // ends.
    if (Index == Components.size())
      Components.emplace_back();
    // Puts down the carried component and picks up the one that was there, which is then carried
    // to the next loose place.
    std::swap(Component, Components[Index]);
    Index = nextUnfixed(Index);
  } while (!Component.empty());
}

// Only the old name is replaced and what follows it is kept, so "androideabi21" becomes
// "android21".
void Normalizer::respellAndroid() {
  constexpr StringRef OldName = "androideabi";
  if (at(EnvironmentPlace).starts_with(OldName))
    Components[EnvironmentPlace].replace(0, OldName.size(), "android");
}

void Normalizer::respellWindows() {
  // Both names are tested before the system's component is overwritten, as the environment chosen
  // further down depends on them.
  const bool IsMinGW = at(OSPlace).starts_with("mingw");
  const bool IsCygwin = at(OSPlace).starts_with("cygwin");
  if (!IsMinGW && !IsCygwin && parseOS(at(OSPlace)) != OS::Windows)
    return;

  // Pads a short triple to four components and drops everything from the fifth on. A format worth
  // naming is added again at the end.
  Components.resize(FormatPlace);
  // The whole component is replaced, so both "win32" and a name with a version behind it end up as
  // plain windows.
  Components[OSPlace] = "windows";
  // This reference is taken after the resize and must not be used after the push_back below, which
  // may move the strings.
  std::string& EnvironmentName = Components[EnvironmentPlace];
  // COFF goes without saying on Windows.
  const bool NamesFormat = ObjectFormat == Format::Elf || ObjectFormat == Format::MachO;
  if (IsMinGW || IsCygwin) {
    EnvironmentName = IsMinGW ? "gnu" : "cygnus";
  } else if (parseEnvironment(EnvironmentName) == Environment::Unknown) {
    // An environment that is not recognised is overwritten. "i686-pc-win32" becomes
    // "i686-pc-windows-msvc", and "i686-pc-win32-elf" becomes "i686-pc-windows-elf".
    EnvironmentName = NamesFormat ? getFormatName(ObjectFormat) : "msvc";
    // The format, if one is named, already stands in the environment's place and must not be added
    // a second time.
    return;
  }
  // Here the environment has a name of its own, so the format comes fifth: "i686-pc-mingw32-elf"
  // becomes "i686-pc-windows-gnu-elf".
  if (NamesFormat)
    Components.push_back(getFormatName(ObjectFormat).str());
}

} // namespace

std::string Triple::normalize(StringRef Text) { return Normalizer(Text).run(); }

} // namespace vorn
