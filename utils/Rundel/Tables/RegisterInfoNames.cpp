// Every name that the register information declares, so that none is written twice in one scope:
// the tables in `vorn`, the enumerations in their namespace, and the class objects in theirs.

#include "Tables/RegisterInfoEmitter.h"

#include "Tables/RegisterEnumNames.h"
#include "Tables/RegisterInfoDwarf.h"
#include "vorn/Rundel/OutputText.h"

#include <map>
#include <set>

namespace vorn {
namespace {

/// The tables of `vorn` whose names the output gives, after the target's name.
constexpr StringRef TargetTables[] = {
    "RegDiffLists", "LaneMaskLists",   "SubRegIdxLists",  "SubRegIdxRanges",   "RegStrings",
    "RegDesc",      "RegUnitRoots",    "RegClassStrings", "MCRegisterClasses", "RegEncodingTable",
    "RegInfoDesc",  "GenRegisterInfo", "FrameLowering",
};

/// Those of `vorn` named alike for every target.
constexpr StringRef FixedTables[] = {
    "VTLists",        "SubRegIndexNameTable", "SubRegIndexLaneMaskTable",
    "NullRegClasses", "SuperRegIdxSeqs",      "RegisterClasses",
    "RCSetsTable",
};

/// What the class objects, written in the namespace of the classes, name from `vorn` without
/// qualification; a name of that namespace would hide them.
void declareClassReferences(const CodeGenRegBank& Bank, StringRef Target, NameScope& Scope) {
  for (const StringRef Name : {"VTLists", "SuperRegIdxSeqs", "NullRegClasses"})
    Scope.reserve(Name, ("the table '" + Name + "'").str());
  Scope.reserve((Target + "MCRegisterClasses").str(), "the table of register classes");
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses()) {
    const Record* Owner = RC.getOriginDef();
    const std::string Of = " of register class '" + RC.Name + "'";
    Scope.declare(RC.Name + "SubClassMask", Owner, "the sub-class mask" + Of);
    if (!RC.SuperClasses.empty())
      Scope.declare(RC.Name + "Superclasses", Owner, "the super-classes" + Of);
    if (!RC.AltOrderSelect.empty())
      Scope.declare(RC.Name + "GetRawAllocationOrder", Owner, "the allocation orders" + Of);
  }
}

} // namespace

void RegisterInfoEmitter::checkNames(const DwarfRegMap& Dwarf) const {
  const std::string& Name = Target.getName();
  const StringRef RegNamespace = Bank.getRegisterNamespace();
  NameScope File;
  const auto Reserve = [&File](const std::string& Table, const Twine& What) {
    if (!File.contains(Table))
      File.reserve(Table, What);
  };
  for (const StringRef Table : TargetTables)
    Reserve(Name + Table.str(), "the table '" + Name + Table + "'");
  Reserve("Init" + Name + "MCRegisterInfo", "the initialiser of the register information");
  Reserve(RegNamespace.str() + "MCRegisterClasses", "the table of register classes");
  for (const StringRef Table : FixedTables)
    Reserve(Table.str(), "the table '" + Table + "'");
  Dwarf.declareNames(File);

  for (const CodeGenRegisterClass& RC : Bank.getRegClasses()) {
    const Record* Owner = RC.getOriginDef();
    const std::string Of = "register class '" + RC.Name + "'";
    File.declare(RC.Name, Owner, "the members of " + Of);
    File.declare(RC.Name + "Bits", Owner, "the bit set of " + Of);
    File.declare(RC.Name + "SubClassMask", Owner, "the sub-class mask of " + Of);
    if (!RC.SuperClasses.empty())
      File.declare(RC.Name + "Superclasses", Owner, "the super-classes of " + Of);
    if (!RC.AltOrderSelect.empty()) {
      File.declare(RC.Name + "AltOrderSelect", Owner, "the order selection of " + Of);
      File.declare(RC.Name + "GetRawAllocationOrder", Owner, "the allocation orders of " + Of);
    }
  }
  for (const Record* CSR : Records.getAllDerivedDefinitions("CalleeSavedRegs")) {
    const std::string Of = "callee-saved register set '" + CSR->getName() + "'";
    File.declare(CSR->getName() + "_SaveList", CSR, "the list of " + Of);
    File.declare(CSR->getName() + "_RegMask", CSR, "the mask of " + Of);
  }

  // The enumerations and class objects, each in its namespace; `vorn` itself is the empty one.
  std::map<StringRef, NameScope> Namespaces;
  const StringRef ClassNamespace = Bank.getRegClasses().front().Namespace;
  if (!ClassNamespace.empty())
    declareClassReferences(Bank, Name, Namespaces[ClassNamespace]);
  const StringRef IndexNamespace = Bank.getSubRegIndices().empty()
                                       ? RegNamespace
                                       : StringRef(Bank.getSubRegIndices().front().Namespace);
  std::set<StringRef> Done;
  for (const StringRef Namespace : {RegNamespace, ClassNamespace, IndexNamespace})
    if (Done.insert(Namespace).second)
      declareRegisterNames(Target, Bank, Namespace,
                           Namespace.empty() ? File : Namespaces[Namespace]);
}

} // namespace vorn
