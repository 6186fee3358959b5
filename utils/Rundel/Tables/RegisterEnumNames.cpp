// The names of the register enumerations, as the outputs that are included beside them see them.

#include "Tables/RegisterEnumNames.h"

#include "Target/CodeGenRegisters.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {

void declareRegisterNames(const CodeGenTarget& Target, const CodeGenRegBank& Bank,
                          StringRef Namespace, NameScope& Scope) {
  const std::deque<CodeGenSubRegIndex>& Indices = Bank.getSubRegIndices();
  const std::list<CodeGenRegisterClass>& Classes = Bank.getRegClasses();
  const std::vector<const Record*>& AltNames = Target.getAltNameIndices();
  const bool HasRegisters = !Bank.getRegisters().empty() && Bank.getRegisterNamespace() == Namespace;
  const bool HasAltNames = HasRegisters && AltNames.size() > 1;
  const bool HasIndices = !Indices.empty() && Indices.front().Namespace == Namespace;
  const bool HasClassObjects = !Classes.empty() && Classes.front().Namespace == Namespace;

  const auto Reserve = [&](StringRef Name, StringRef What) {
    if (!Scope.contains(Name))
      Scope.reserve(Name, What);
  };
  if (HasRegisters) {
    Reserve("NoRegister", "the first entry of the register enumeration");
    Reserve("NUM_TARGET_REGS", "the end of the register enumeration");
  }
  if (HasAltNames)
    Reserve("NUM_TARGET_REG_ALT_NAMES", "the end of the alternate name indices");
  if (HasIndices) {
    Reserve("NoSubRegister", "the first entry of the sub-register indices");
    Reserve("NUM_TARGET_SUBREGS", "the end of the sub-register indices");
  }

  if (HasRegisters) {
    for (const CodeGenRegister& Reg : Bank.getRegisters())
      Scope.declare(Reg.getName(), Reg.TheDef, "register '" + Reg.getName() + "'");
    for (const CodeGenRegisterClass& RC : Classes)
      Scope.declare(RC.Name + "RegClassID", RC.getOriginDef(),
                    "the number of register class '" + RC.Name + "'");
  }
  if (HasClassObjects)
    for (const CodeGenRegisterClass& RC : Classes)
      Scope.declare(RC.Name + "RegClass", RC.getOriginDef(), "register class '" + RC.Name + "'");
  if (HasAltNames)
    for (const Record* Index : AltNames)
      Scope.declare(Index->getName(), Index, "alternate name index '" + Index->getName() + "'");
  if (HasIndices)
    for (const CodeGenSubRegIndex& Idx : Indices)
      Scope.declare(Idx.Name, Idx.TheDef, "sub-register index '" + Idx.Name + "'");
}

const CodeGenRegBank* getBankWritingIn(const CodeGenTarget& Target, const RecordKeeper& Records,
                                       StringRef Namespace) {
  // Without these the register information is refused, and writes no names.
  for (const StringRef Class : {"SubRegIndex", "Register", "RegisterTuples", "RegisterClass"})
    if (!Records.getClass(Class))
      return nullptr;
  const std::vector<Record*>& Registers = Records.getAllDerivedDefinitions("Register");
  const size_t NumClasses = Records.getAllDerivedDefinitions("RegisterClass").size();
  if (Registers.empty() || NumClasses == 0 || NumClasses >= CodeGenRegBank::MaxCount)
    return nullptr;
  const Record* First = *std::ranges::min_element(Registers, LessRecordRegister());
  const RecordVal* Field = First->getValue("Namespace");
  const auto* Value = Field ? dyn_cast<StringInit>(Field->getValue()) : nullptr;
  if (!Value || Value->getValue() != Namespace)
    return nullptr;
  return &Target.getRegBank();
}

bool mayMeetMadeUpName(StringRef Name) {
  return Name == "NoRegister" || Name == "NoSubRegister" || Name.contains('_') ||
         Name.ends_with("RegClassID") || Name.ends_with("RegClass");
}

void checkFeatureNames(const CodeGenTarget& Target, const RecordKeeper& Records) {
  if (!Records.getClass("SubtargetFeature"))
    return;
  const std::vector<Record*>& Features = Records.getAllDerivedDefinitions("SubtargetFeature");
  // The subtarget needs no registers, so their bank, and its errors, are left alone unless a
  // feature can meet one of their names.
  if (std::ranges::none_of(Features, mayMeetMadeUpName, &Record::getName))
    return;
  const CodeGenRegBank* Bank = getBankWritingIn(Target, Records, Target.getName());
  if (!Bank)
    return;
  NameScope Scope;
  declareRegisterNames(Target, *Bank, Target.getName(), Scope);
  // Features are records, so only names of other kinds can meet them.
  for (const Record* Feature : sortRecords(Features))
    if (mayMeetMadeUpName(Feature->getName()) && Scope.contains(Feature->getName()))
      Scope.declare(Feature->getName(), Feature, "subtarget feature '" + Feature->getName() + "'");
}

} // namespace vorn
