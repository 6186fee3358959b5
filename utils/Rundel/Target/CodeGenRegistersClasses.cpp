// Register classes: reading them from their records, and relating them to each other.

#include "Target/CodeGenRegisters.h"

#include "Target/ValueTypes.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <ranges>
#include <utility>

namespace vorn {
namespace {

constexpr unsigned MaxAllocationPriority = 63;

/// A dot as tenth character marks a made-up name such as "anonymous.7", which is no identifier.
void renameIfAnonymous(Record* R) {
  static unsigned AnonCounter = 0;
  constexpr size_t DotPosition = StringRef("anonymous").size();
  if (StringRef(R->getName()).substr(DotPosition).starts_with('.'))
    R->setName("AnonRegClass_" + utostr(AnonCounter++));
}

} // namespace

CodeGenRegisterClass::CodeGenRegisterClass(CodeGenRegBank& Bank, Record* R)
    : Name(R->getName()), TheDef(R), MemberBits(Bank.getRegisters().size() + 1) {
  renameIfAnonymous(R);
  readValueTypes();
  readOrders(Bank);
  readProperties();
  collectMembers(Bank);
}

CodeGenRegisterClass::CodeGenRegisterClass(const CodeGenRegBank& Bank, std::string Name,
                                           const CodeGenRegisterClass& Parent,
                                           const BitVector& MemberBits)
    : Name(std::move(Name)),
      SpillSize(Parent.SpillSize),
      SpillAlignment(Parent.SpillAlignment),
      Parent(&Parent),
      MemberBits(MemberBits) {
  collectMembers(Bank);
}

void CodeGenRegisterClass::readValueTypes() {
  for (const Record* Type : TheDef->getValueAsListOfDefs("RegTypes")) {
    if (!Type->isSubClassOf("ValueType"))
      PrintFatalError("RegTypes list member '" + Type->getName() +
                      "' does not derive from the ValueType class!");
    VTs.push_back(getValueType(Type));
  }
  if (VTs.empty())
    PrintFatalError(TheDef, "Register class '" + Name + "' has no type in RegTypes");
}

void CodeGenRegisterClass::readOrders(CodeGenRegBank& Bank) {
  const auto& Elements = *Bank.getSets().expand(TheDef);
  const ListInit* AltOrders = TheDef->getValueAsListInit("AltOrders");

  Orders.emplace_back(Elements.begin(), Elements.end());
  for (const Record* Element : Elements)
    MemberBits.set(Bank.getReg(Element)->EnumValue);

  for (const Init* Expression : *AltOrders) {
    SetTheory::RecSet Set;
    Bank.getSets().evaluate(Expression, Set, TheDef->getLoc());
    const AllocationOrder& Order = Orders.emplace_back(Set.begin(), Set.end());
    // Of several strangers, the last is reported.
    for (const Record* Element : Order | std::views::reverse)
      if (!contains(Bank.getReg(Element)))
        PrintFatalError(TheDef,
                        " AltOrder register " + Element->getName() + " is not a class member");
  }
}

void CodeGenRegisterClass::readProperties() {
  const int64_t Size = TheDef->getValueAsInt("Size");
  Namespace = TheDef->getValueAsString("Namespace");

  const MVT FirstType = VTs.front();
  if (Size == 0 && !FirstType.hasSize())
    PrintFatalError(TheDef, "Register class '" + Name + "' needs a Size, because " +
                                getEnumName(FirstType.SimpleTy) + " has none");
  SpillSize = Size != 0 ? Size : FirstType.getSizeInBits();
  SpillSizeIsExact = std::in_range<unsigned>(Size);

  const int64_t Alignment = TheDef->getValueAsInt("Alignment");
  SpillAlignment = Alignment;
  SpillAlignmentIsExact = std::in_range<unsigned>(Alignment);
  const int64_t Cost = TheDef->getValueAsInt("CopyCost");
  CopyCost = static_cast<int>(Cost);
  CopyCostIsExact = std::in_range<int>(Cost);
  Allocatable = TheDef->getValueAsBit("isAllocatable");
  AltOrderSelect = TheDef->getValueAsString("AltOrderSelect");

  const unsigned Priority = TheDef->getValueAsInt("AllocationPriority");
  if (Priority > MaxAllocationPriority)
    PrintFatalError(TheDef, "AllocationPriority out of range [0,63]");
  AllocationPriority = Priority;
}

void CodeGenRegisterClass::collectMembers(const CodeGenRegBank& Bank) {
  for (const unsigned Number : MemberBits.set_bits())
    Members.push_back(&Bank.getRegisters()[Number - 1]);
}

std::string CodeGenRegisterClass::getQualifiedName() const { return qualify(Namespace, Name); }

void CodeGenRegisterClass::getSuperRegClasses(const CodeGenSubRegIndex* SubIdx,
                                              BitVector& Out) const {
  if (auto Entry = SuperRegClasses.find(SubIdx); Entry != SuperRegClasses.end())
    for (const CodeGenRegisterClass* RC : Entry->second)
      Out.set(RC->EnumValue);
}

BitVector CodeGenRegisterClass::buildRegUnitSet(const CodeGenRegBank& Bank) const {
  BitVector Units(Bank.getRegUnits().size());
  for (RegUnitIterator Unit(Members); Unit.isValid(); ++Unit)
    Units.set(*Unit);
  return Units;
}

/// A sub-class can stand in for this class: it has no other members, and its spill slot will do.
bool CodeGenRegisterClass::admitsSubClass(const CodeGenRegisterClass& RC) const {
  // This is asked of every pair of classes, and for most pairs one member settles it.
  if (!RC.Members.empty() && !contains(RC.Members.front()))
    return false;
  return SpillAlignment != 0 && RC.SpillAlignment % SpillAlignment == 0 &&
         SpillSize <= RC.SpillSize && RC.MemberBits.isSubsetOf(MemberBits);
}

void CodeGenRegisterClass::computeSubClasses(CodeGenRegBank& Bank) {
  std::vector<CodeGenRegisterClass*> Classes;
  for (CodeGenRegisterClass& RC : Bank.RegClasses)
    Classes.push_back(&RC);

  // Sub-classes sort after their super-classes, so going backwards finds theirs already known.
  for (CodeGenRegisterClass* RC : Classes | std::views::reverse) {
    RC->SubClasses.resize(Classes.size());
    RC->SubClasses.set(RC->EnumValue);
    for (const CodeGenRegisterClass* Later : Classes | std::views::drop(RC->EnumValue + 1))
      if (!RC->hasSubClass(Later) && RC->admitsSubClass(*Later))
        RC->SubClasses |= Later->SubClasses;
    // Classes that differ only in name lie side by side, and are sub-classes of each other.
    for (int I = RC->EnumValue - 1; I >= 0 && RC->admitsSubClass(*Classes[I]); --I)
      RC->SubClasses.set(I);
  }

  for (const CodeGenRegisterClass* RC : Classes)
    for (const unsigned Number : RC->SubClasses.set_bits())
      if (Classes[Number] != RC)
        Classes[Number]->SuperClasses.push_back(RC);

  for (CodeGenRegisterClass* RC : Classes)
    if (!RC->TheDef)
      RC->inheritProperties(Bank);
}

void CodeGenRegisterClass::inheritProperties(const CodeGenRegBank& Bank) {
  // A class of alignment 0 may have no super-class, or a later one that has inherited nothing yet.
  // The parent has more members, so it sorts earlier and is always complete.
  const bool HasCompleteSuper = !SuperClasses.empty() && !SuperClasses.back()->VTs.empty();
  const CodeGenRegisterClass& Super = HasCompleteSuper ? *SuperClasses.back() : *Parent;

  Namespace = Super.Namespace;
  VTs = Super.VTs;
  CopyCost = Super.CopyCost;
  Allocatable = Super.Allocatable;
  AltOrderSelect = Super.AltOrderSelect;
  AllocationPriority = Super.AllocationPriority;

  for (const AllocationOrder& SuperOrder : Super.Orders) {
    AllocationOrder& Order = Orders.emplace_back();
    for (const Record* Def : SuperOrder)
      if (contains(Bank.getReg(Def)))
        Order.push_back(Def);
  }
}

} // namespace vorn
