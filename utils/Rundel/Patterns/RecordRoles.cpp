// The class that stands behind each role.

#include "Patterns/RecordRoles.h"

#include "vorn/Rundel/Record.h"

#include <utility>

namespace vorn {
namespace {

// Set and Implicit have no entry, because they go by the name of the record itself and not of a
// class.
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

// The roles of all listed superclasses are merged, so a record can have several. One that derives
// from both OutPatFrag (bit 7) and PatFrag (bit 8) ends with the bits 0x180, and has() is true for
// either.
RecordRoles RoleFinder::getRoles(const Record* R) {
  RecordRoles Roles;
  for (const auto& [Class, Range] : R->getSuperClasses())
    Roles.Bits |= getClassRoles(Class).Bits;
  if (R->getName() == "set")
    Roles.Bits |= RecordRoles::bit(Role::Set);
  if (R->getName() == "implicit")
    Roles.Bits |= RecordRoles::bit(Role::Implicit);
  return Roles;
}

// Looks at the name of this one class and not at its ancestors; getRoles covers those that
// getSuperClasses lists.
RecordRoles RoleFinder::getClassRoles(const Record* Class) {
  if (const auto Known = ClassRoles.find(Class); Known != ClassRoles.end())
    return Known->second;
  RecordRoles Roles;
  for (const auto& [ClassName, ClassRole] : RoleClasses)
    if (ClassName == StringRef(Class->getName()))
      Roles.Bits |= RecordRoles::bit(ClassRole);
  // A class without a role is stored too, with no bits set, so that the table is not searched for
  // it again.
  return ClassRoles.try_emplace(Class, Roles).first->second;
}

} // namespace vorn
