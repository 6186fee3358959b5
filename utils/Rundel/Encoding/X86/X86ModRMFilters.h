// The sets of ModRM bytes that select an instruction. The byte holds mod in bits 7 and 6, reg in
// bits 5 to 3 and r/m in bits 2 to 0.

#pragma once

#include <cstdint>

namespace vorn::X86Disassembler {

/// The first ModRM byte with mod = 3, where r/m names a register rather than memory.
inline constexpr unsigned FirstRegisterModRM = 0xC0;

/// A set of ModRM bytes.
class ModRMFilter {
public:
  virtual ~ModRMFilter() = default;
  virtual bool accepts(uint8_t ModRM) const = 0;
};

/// Accepts every byte, for instructions that have no ModRM byte.
class DumbFilter final : public ModRMFilter {
public:
  bool accepts(uint8_t) const override { return true; }
};

/// Accepts the register forms if `R` is set, and else the memory forms.
class ModFilter final : public ModRMFilter {
public:
  explicit ModFilter(bool R) : R(R) {}
  bool accepts(uint8_t ModRM) const override { return R == (ModRM >= FirstRegisterModRM); }

private:
  bool R;
};

/// Like `ModFilter`, for instructions whose opcode goes on in the reg field.
class ExtendedFilter final : public ModRMFilter {
public:
  ExtendedFilter(bool R, uint8_t NNN) : Mod(R), NNN(NNN) {}
  bool accepts(uint8_t ModRM) const override {
    return Mod.accepts(ModRM) && (ModRM >> 3 & 7) == NNN;
  }

private:
  ModFilter Mod;
  uint8_t NNN;
};

/// Accepts one byte.
class ExactFilter final : public ModRMFilter {
public:
  explicit ExactFilter(uint8_t Byte) : Byte(Byte) {}
  bool accepts(uint8_t ModRM) const override { return ModRM == Byte; }

private:
  uint8_t Byte;
};

} // namespace vorn::X86Disassembler
