// The decoding contexts of X86: their numbers, names and ranks, and which inherit from which.

#include "Encoding/X86/X86Contexts.h"

#include "vorn/ADT/StringRef.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vorn::X86Disassembler {
namespace {

/// A VEX or EVEX context taken apart. The contexts are numbered as if each part were a digit.
struct VectorContext {
  enum PrefixKind { NoPrefix, XS, XD, OpSize };
  enum MaskKind { NoMask, K, B, K_B, KZ_B, KZ };

  // What a step in each part adds to the number; the prefix is the lowest digit.
  static constexpr unsigned WStep = 4;
  static constexpr unsigned LengthStep = 2 * WStep;
  static constexpr unsigned MaskStep = 3 * LengthStep;

  bool IsEVEX;
  unsigned Mask;
  unsigned Length; ///< 1 for L, 2 for L2.
  bool W;
  unsigned Prefix;

  static VectorContext of(InstructionContext Context) {
    const bool IsEVEX = Context >= IC_EVEX;
    const unsigned Index = Context - (IsEVEX ? IC_EVEX : IC_VEX);
    return {IsEVEX, Index / MaskStep, Index % MaskStep / LengthStep, Index % LengthStep >= WStep,
            Index % WStep};
  }

  InstructionContext get() const {
    const unsigned Index = Mask * MaskStep + Length * LengthStep + W * WStep + Prefix;
    return InstructionContext((IsEVEX ? IC_EVEX : IC_VEX) + Index);
  }

  InstructionContext with(unsigned NewLength, bool NewW) const {
    return VectorContext{IsEVEX, Mask, NewLength, NewW, Prefix}.get();
  }

  std::string getName() const {
    static constexpr const char* Lengths[] = {"", "_L", "_L2"};
    static constexpr const char* Prefixes[] = {"", "_XS", "_XD", "_OPSIZE"};
    static constexpr const char* Masks[] = {"", "_K", "_B", "_K_B", "_KZ_B", "_KZ"};
    return std::string(IsEVEX ? "IC_EVEX" : "IC_VEX") + Lengths[Length] + (W ? "_W" : "") +
           Prefixes[Prefix] + Masks[Mask];
  }

  /// W or a length weighs more than a prefix. Only in VEX do both together weigh more than one.
  unsigned getRank() const {
    unsigned Rank = Prefix == NoPrefix ? 1 : 2;
    if (W || Length != 0)
      Rank += 2;
    if (!IsEVEX && W && Length != 0)
      ++Rank;
    return Rank;
  }
};

VectorContext getVectorContext(unsigned Attributes) {
  using enum VectorContext::PrefixKind;
  using enum VectorContext::MaskKind;
  const auto Has = [&](unsigned Attribute) { return (Attributes & Attribute) != 0; };
  const unsigned Prefix = Has(ATTR_OPSIZE) ? OpSize
                          : Has(ATTR_XD)   ? XD
                          : Has(ATTR_XS)   ? XS
                                           : NoPrefix;
  if (!Has(ATTR_EVEX))
    return {false, NoMask, Has(ATTR_VEXL), Has(ATTR_REXW), Prefix};

  static constexpr unsigned Masks[][2] = {{NoMask, B}, {K, K_B}, {KZ, KZ_B}};
  const unsigned Mask = Masks[Has(ATTR_EVEXKZ) ? 2 : Has(ATTR_EVEXK)][Has(ATTR_EVEXB)];
  return {true, Mask, Has(ATTR_EVEXL2) ? 2u : Has(ATTR_EVEXL), Has(ATTR_REXW), Prefix};
}

constexpr ContextRule LegacyRules[] = {
    {ATTR_64BIT | ATTR_REXW | ATTR_XS, IC_64BIT_REXW_XS},
    {ATTR_64BIT | ATTR_REXW | ATTR_XD, IC_64BIT_REXW_XD},
    {ATTR_64BIT | ATTR_REXW | ATTR_OPSIZE, IC_64BIT_REXW_OPSIZE},
    {ATTR_64BIT | ATTR_REXW | ATTR_ADSIZE, IC_64BIT_REXW_ADSIZE},
    {ATTR_64BIT | ATTR_OPSIZE | ATTR_XD, IC_64BIT_XD_OPSIZE},
    {ATTR_64BIT | ATTR_OPSIZE | ATTR_XS, IC_64BIT_XS_OPSIZE},
    {ATTR_64BIT | ATTR_XS, IC_64BIT_XS},
    {ATTR_64BIT | ATTR_XD, IC_64BIT_XD},
    {ATTR_64BIT | ATTR_OPSIZE | ATTR_ADSIZE, IC_64BIT_OPSIZE_ADSIZE},
    {ATTR_64BIT | ATTR_OPSIZE, IC_64BIT_OPSIZE},
    {ATTR_64BIT | ATTR_ADSIZE, IC_64BIT_ADSIZE},
    {ATTR_64BIT | ATTR_REXW, IC_64BIT_REXW},
    {ATTR_64BIT, IC_64BIT},
    {ATTR_OPSIZE | ATTR_XS, IC_XS_OPSIZE},
    {ATTR_OPSIZE | ATTR_XD, IC_XD_OPSIZE},
    {ATTR_XS, IC_XS},
    {ATTR_XD, IC_XD},
    {ATTR_OPSIZE | ATTR_ADSIZE, IC_OPSIZE_ADSIZE},
    {ATTR_OPSIZE, IC_OPSIZE},
    {ATTR_ADSIZE, IC_ADSIZE},
    {0, IC},
};

struct ContextInfo {
  std::string Name;
  unsigned Rank;
};

const ContextInfo& getInfo(InstructionContext Context) {
  static const std::array<ContextInfo, IC_max> Infos = [] {
#define X(Name, Rank) ContextInfo{#Name, Rank},
    std::array<ContextInfo, IC_max> All = {VORN_X86_LEGACY_CONTEXTS(X)};
#undef X
    for (unsigned Index = IC_VEX; Index != IC_max; ++Index) {
      const VectorContext Parts = VectorContext::of(InstructionContext(Index));
      All[Index] = {Parts.getName(), Parts.getRank()};
    }
    return All;
  }();
  return Infos[Context];
}

/// Contexts that stand in some relation to one other.
struct ContextRow {
  InstructionContext Own;
  std::initializer_list<InstructionContext> Others;
};

/// Where else an instruction of a legacy context is recognised.
const ContextRow LegacyHeirs[] = {
    {IC,
     {IC_64BIT, IC_OPSIZE, IC_ADSIZE, IC_OPSIZE_ADSIZE, IC_XD, IC_XS, IC_64BIT_REXW,
      IC_64BIT_REXW_ADSIZE, IC_64BIT_OPSIZE, IC_64BIT_ADSIZE, IC_64BIT_OPSIZE_ADSIZE, IC_64BIT_XD,
      IC_64BIT_XS, IC_64BIT_REXW_XS, IC_64BIT_REXW_XD, IC_64BIT_REXW_OPSIZE}},
    {IC_64BIT,
     {IC_64BIT_REXW, IC_64BIT_REXW_ADSIZE, IC_64BIT_OPSIZE, IC_64BIT_ADSIZE, IC_64BIT_OPSIZE_ADSIZE,
      IC_64BIT_XD, IC_64BIT_XS, IC_64BIT_REXW_XS, IC_64BIT_REXW_XD, IC_64BIT_REXW_OPSIZE}},
    {IC_OPSIZE,
     {IC_OPSIZE_ADSIZE, IC_64BIT_REXW_ADSIZE, IC_64BIT_OPSIZE, IC_64BIT_OPSIZE_ADSIZE,
      IC_64BIT_REXW_OPSIZE}},
    {IC_ADSIZE, {IC_OPSIZE_ADSIZE}},
    {IC_XD, {IC_64BIT_XD, IC_64BIT_REXW_XD}},
    {IC_XS, {IC_64BIT_XS, IC_64BIT_REXW_XS}},
    {IC_XD_OPSIZE, {IC_64BIT_XD_OPSIZE}},
    {IC_XS_OPSIZE, {IC_64BIT_XS_OPSIZE}},
    {IC_64BIT_REXW,
     {IC_64BIT_REXW_ADSIZE, IC_64BIT_REXW_XS, IC_64BIT_REXW_XD, IC_64BIT_REXW_OPSIZE}},
    {IC_64BIT_OPSIZE, {IC_64BIT_REXW_ADSIZE, IC_64BIT_OPSIZE_ADSIZE, IC_64BIT_REXW_OPSIZE}},
    {IC_64BIT_ADSIZE, {IC_64BIT_OPSIZE_ADSIZE}},
    {IC_64BIT_XD, {IC_64BIT_REXW_XD}},
    {IC_64BIT_XS, {IC_64BIT_REXW_XS}},
};

/// Where of these it is not, if it has 64-bit addresses.
const ContextRow HeirsWithoutAddressSize64[] = {
    {IC_64BIT, {IC_64BIT_ADSIZE}},
    {IC_64BIT_REXW, {IC_64BIT_REXW_ADSIZE}},
    {IC_64BIT_OPSIZE, {IC_64BIT_REXW_ADSIZE, IC_64BIT_OPSIZE_ADSIZE}},
};

bool isInRow(ArrayRef<ContextRow> Rows, InstructionContext Own, InstructionContext Other) {
  const auto Row = std::ranges::find(Rows, Own, &ContextRow::Own);
  return Row != Rows.end() && std::ranges::count(Row->Others, Other) != 0;
}

/// The 64-bit contexts that 32-bit instructions stay out of. The two that combine an operand-size
/// prefix with a repeat prefix are not among them.
bool isClosedTo32Bit(InstructionContext Context) {
  return getInfo(Context).Name.starts_with("IC_64BIT") && Context != IC_64BIT_XD_OPSIZE &&
         Context != IC_64BIT_XS_OPSIZE;
}

ContextList getLegacyHeirs(InstructionContext Own, const ContextLimits& Limits) {
  ContextList Heirs;
  for (unsigned Index = 0; Index != IC_VEX; ++Index) {
    const auto Context = InstructionContext(Index);
    if ((Limits.Is32BitOnly || Limits.AddressSize == 16) && isClosedTo32Bit(Context))
      continue;
    if (Limits.AddressSize == 64 && isInRow(HeirsWithoutAddressSize64, Own, Context))
      continue;
    if (Context == Own || isInRow(LegacyHeirs, Own, Context))
      Heirs.push_back(Context);
  }
  return Heirs;
}

/// An instruction that does not ask for W ignores it, and may ignore L too.
ContextList getVEXHeirs(const VectorContext& Own, bool IgnoresL) {
  ContextList Heirs;
  const unsigned MaxLength = IgnoresL ? 1 : Own.Length;
  for (unsigned Length = Own.Length; Length <= MaxLength; ++Length) {
    if (!Own.W)
      Heirs.push_back(Own.with(Length, false));
    Heirs.push_back(Own.with(Length, true));
  }
  return Heirs;
}

/// Some instructions without W and L are also recognised with W, and with both. Which ones is
/// irregular, and existing decoders depend on it.
ContextList getEVEXHeirs(const VectorContext& Own) {
  using enum VectorContext::PrefixKind;
  using enum VectorContext::MaskKind;
  const bool HasRepeatPrefix = Own.Prefix == XS || Own.Prefix == XD;
  const bool Inherits = HasRepeatPrefix
                            ? Own.Mask != B
                            : Own.Mask == NoMask || (Own.Mask == K && Own.Prefix == NoPrefix);
  if (!Inherits || Own.W || Own.Length != 0)
    return {Own.get()};

  VectorContext Heir = Own;
  if (Own.Mask == K_B || Own.Mask == KZ_B)
    Heir.Mask = K;
  ContextList Heirs = {Own.get(), Heir.with(0, true), Heir.with(1, true)};
  std::ranges::sort(Heirs);
  return Heirs;
}

} // namespace

InstructionContext applyRules(ArrayRef<ContextRule> Rules, unsigned Attributes) {
  const auto Applies = [&](unsigned Required) { return (Attributes & Required) == Required; };
  return std::ranges::find_if(Rules, Applies, &ContextRule::Required)->Context;
}

InstructionContext getContextOfAttributes(unsigned Attributes) {
  if (Attributes & (ATTR_VEX | ATTR_VEXL | ATTR_EVEX))
    return getVectorContext(Attributes).get();
  return applyRules(LegacyRules, Attributes);
}

const std::string& getName(InstructionContext Context) { return getInfo(Context).Name; }

bool outranks(InstructionContext Upper, InstructionContext Lower) {
  return getInfo(Upper).Rank > getInfo(Lower).Rank;
}

ContextList getInheritingContexts(InstructionContext Own, const ContextLimits& Limits) {
  if (Own < IC_VEX)
    return getLegacyHeirs(Own, Limits);
  const VectorContext Parts = VectorContext::of(Own);
  return Parts.IsEVEX ? getEVEXHeirs(Parts) : getVEXHeirs(Parts, Limits.IgnoresVEX_L);
}

} // namespace vorn::X86Disassembler
