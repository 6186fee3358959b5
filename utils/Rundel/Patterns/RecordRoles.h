// The classes that give a record its meaning in a pattern. Inference asks for them at every node in
// every pass, so they are worked out once per record.

#pragma once

#include <cstdint>

namespace vorn {

class Record;

/// Except where noted, a role stands for the record class of the same name.
enum class Role {
  ComplexPattern,
  CondCode,
  Implicit, ///< The record `implicit`.
  Instruction,
  Intrinsic,
  Operand,
  OperandWithDefaultOps,
  OutPatFrag,
  PatFrag,
  PointerLikeRegClass,
  Register,
  RegisterClass,
  RegisterOperand,
  SDNode,
  SDNodeXForm,
  Set, ///< The record `set`.
  SubRegIndex,
  UnknownClass, ///< The class `unknown_class`.
  ValueType,
};

/// The roles of one record.
class RecordRoles {
public:
  RecordRoles() = default;
  explicit RecordRoles(const Record* R);

  /// Whether the record has any of the given roles.
  template <typename... Roles>
  bool has(Roles... Wanted) const {
    return Bits & (bit(Wanted) | ...);
  }

private:
  static constexpr uint32_t bit(Role R) { return 1u << static_cast<unsigned>(R); }

  uint32_t Bits = 0;
};

} // namespace vorn
