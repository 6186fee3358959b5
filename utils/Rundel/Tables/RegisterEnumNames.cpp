// The names of the register enumerations, as the outputs that are included beside them see them.

#include "Tables/RegisterEnumNames.h"

#include "Target/CodeGenRegisters.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {

void declareRegisterNames(const CodeGenTarget& Target, const CodeGenRegBank& Bank,
                          StringRef Namespace, NameScope& Scope, std::vector<std::string>* MadeUp) {
  const std::deque<CodeGenSubRegIndex>& Indices = Bank.getSubRegIndices();
  const std::list<CodeGenRegisterClass>& Classes = Bank.getRegClasses();
  const std::vector<const Record*>& AltNames = Target.getAltNameIndices();
  const bool HasRegisters =
      !Bank.getRegisters().empty() && Bank.getRegisterNamespace() == Namespace;
  const bool HasAltNames = HasRegisters && AltNames.size() > 1;
  const bool HasIndices = !Indices.empty() && Indices.front().Namespace == Namespace;
  const bool HasClassObjects = !Classes.empty() && Classes.front().Namespace == Namespace;

  const auto Note = [MadeUp](std::string Name) {
    if (MadeUp)
      MadeUp->push_back(std::move(Name));
  };
  const auto Reserve = [&](StringRef Name, StringRef What) {
    if (Scope.contains(Name))
      return;
    Scope.reserve(Name, What);
    Note(Name.str());
  };
  const auto Declare = [&](std::string Name, const Record* Owner, const Twine& What) {
    Scope.declare(Name, Owner, What);
    Note(std::move(Name));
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

  // What no record is named after: the numbers and objects of classes, and the made-up indices.
  if (HasRegisters)
    for (const CodeGenRegisterClass& RC : Classes)
      Declare(RC.Name + "RegClassID", RC.getOriginDef(),
              "the number of register class '" + RC.Name + "'");
  if (HasClassObjects)
    for (const CodeGenRegisterClass& RC : Classes)
      Declare(RC.Name + "RegClass", RC.getOriginDef(), "register class '" + RC.Name + "'");
  if (HasIndices)
    for (const CodeGenSubRegIndex& Idx : Indices)
      if (!Idx.TheDef)
        Declare(Idx.Name, nullptr, "sub-register index '" + Idx.Name + "'");
  // The registers of a tuple are made, not read, so no record need have their names either.
  if (HasRegisters)
    for (const std::unique_ptr<Record>& Def : Bank.getTupleRecords())
      Declare(Def->getName(), Def.get(), "register '" + Def->getName() + "'");

  // Records have names of their own, so they can meet only what is entered; they are looked up.
  // The registers of tuples are entered already.
  const auto Check = [&Scope](const Record* Def, StringRef What) {
    if (Scope.contains(Def->getName()) && Def->getRecords().getDef(Def->getName()) == Def)
      Scope.declare(Def->getName(), Def, What + " '" + Def->getName() + "'");
  };
  if (HasRegisters)
    for (const CodeGenRegister& Reg : Bank.getRegisters())
      Check(Reg.TheDef, "register");
  if (HasAltNames)
    for (const Record* Index : AltNames)
      Check(Index, "alternate name index");
  if (HasIndices)
    for (const CodeGenSubRegIndex& Idx : Indices)
      if (Idx.TheDef)
        Check(Idx.TheDef, "sub-register index");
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
  std::vector<std::string> MadeUp;
  declareRegisterNames(Target, *Bank, Target.getName(), Scope, &MadeUp);
  // Features are records, so only names of other kinds can meet them.
  for (const std::string& Name : MadeUp)
    if (const Record* Def = Records.getDef(Name); Def && Def->isSubClassOf("SubtargetFeature"))
      Scope.declare(Name, Def, "subtarget feature '" + Name + "'");
}

} // namespace vorn
