// Target triples, such as aarch64-unknown-linux-gnu: the architecture, vendor, operating system,
// environment and object format of a machine, with dashes between them.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <string>

namespace vorn {

/// The kinds of components that a triple has, and their canonical order.
class Triple {
public:
  // clang-format off
  enum class ArchType {
    Unknown, Arm, ArmBig, AArch64, AArch64Big, Avr, BpfLittle, BpfBig, Hexagon,
    Mips, MipsLittle, Mips64, Mips64Little, Msp430, PowerPC, PowerPC64, PowerPC64Little,
    R600, AmdGcn, Sparc, SparcV9, SparcLittle, SystemZ, Tce, Thumb, ThumbBig, X86, X86_64, XCore,
    NvPtx, NvPtx64, Le32, Le64, AmdIl, AmdIl64, Hsail, Hsail64, Spir, Spir64,
    Kalimba, Shave, Lanai, Wasm32, Wasm64,
  };

  enum class VendorType {
    Unknown, Apple, PC, Scei, Bgp, Bgq, Fsl, Ibm, Img, Mti, Nvidia, Csr, Myriad, Amd, Mesa,
  };

  enum class OSType {
    Unknown, CloudAbi, Darwin, DragonFly, FreeBsd, Ios, KFreeBsd, Linux, Lv2, MacOsX, NetBsd,
    OpenBsd, Solaris, Windows, Haiku, Minix, Rtems, NaCl, Cnk, Bitrig, Aix, Cuda, NvCl, AmdHsa,
    Ps4, ElfIamcu, TvOs, WatchOs, Mesa3D,
  };

  enum class EnvironmentType {
    Unknown, Gnu, GnuEabi, GnuEabiHf, GnuX32, Code16, Eabi, EabiHf, Android, Msvc, Itanium, Cygnus,
    AmdOpenCl, CoreClr,
  };
  // clang-format on

  enum class ObjectFormatKind { Unknown, Coff, Elf, MachO };

  Triple() = delete;

  /// Moves each recognised component to its place, leaving the places of missing ones empty, and
  /// settles the spellings for Windows and Android: x86_64-linux-gnu becomes x86_64--linux-gnu.
  static std::string normalize(StringRef Text);
};

} // namespace vorn
