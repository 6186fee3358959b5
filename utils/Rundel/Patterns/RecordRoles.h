// The classes that give a record its meaning in a pattern. Inference asks for them at every node in
// every pass, so they are worked out once per record.

#pragma once

#include "vorn/ADT/DenseMap.h"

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

  /// Whether the record has any of the given roles.
  template <typename... Roles>
  bool has(Roles... Wanted) const {
    return Bits & (bit(Wanted) | ...);
  }

private:
  friend class RoleFinder;

  static constexpr uint32_t bit(Role R) { return 1u << static_cast<unsigned>(R); }

  uint32_t Bits = 0;
};

/// Works out the roles of records. A record has a role by the name of one of its classes, and
/// records share most of their classes, so each class is looked at only once.
class RoleFinder {
public:
  RecordRoles getRoles(const Record* R);

private:
  /// The roles that a record has by deriving from `Class`.
  RecordRoles getClassRoles(const Record* Class);

  DenseMap<const Record*, RecordRoles> ClassRoles;
};

} // namespace vorn
