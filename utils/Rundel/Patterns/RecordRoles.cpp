// The class that stands behind each role.

#include "Patterns/RecordRoles.h"

#include "vorn/Rundel/Record.h"

#include <utility>

namespace vorn {
namespace {

constexpr std::pair<StringRef, Role> RoleClasses[] = {
    {"ComplexPattern", Role::ComplexPattern},
    {"CondCode", Role::CondCode},
    {"Instruction", Role::Instruction},
    {"Intrinsic", Role::Intrinsic},
    {"Operand", Role::Operand},
    {"OperandWithDefaultOps", Role::OperandWithDefaultOps},
    {"OutPatFrag", Role::OutPatFrag},
    {"PatFrag", Role::PatFrag},
    {"PointerLikeRegClass", Role::PointerLikeRegClass},
    {"Register", Role::Register},
    {"RegisterClass", Role::RegisterClass},
    {"RegisterOperand", Role::RegisterOperand},
    {"SDNode", Role::SDNode},
    {"SDNodeXForm", Role::SDNodeXForm},
    {"SubRegIndex", Role::SubRegIndex},
    {"unknown_class", Role::UnknownClass},
    {"ValueType", Role::ValueType},
};

} // namespace

RecordRoles::RecordRoles(const Record* R) {
  for (const auto& [Class, Range] : R->getSuperClasses())
    for (const auto& [ClassName, ClassRole] : RoleClasses)
      if (ClassName == StringRef(Class->getName()))
        Bits |= bit(ClassRole);
  if (R->getName() == "set")
    Bits |= bit(Role::Set);
  if (R->getName() == "implicit")
    Bits |= bit(Role::Implicit);
}

} // namespace vorn
