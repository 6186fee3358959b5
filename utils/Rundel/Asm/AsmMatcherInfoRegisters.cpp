// The operand classes that are sets of registers.
//
// The matcher maps a parsed register to one class and asks whether that is a subset of the class it
// needs. So beside the sets that operands ask for, each register needs the intersection of all
// those that hold it.

#include "Asm/AsmMatcherInfo.h"

#include "Target/CodeGenRegisters.h"
#include "vorn/ADT/BitVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>

namespace vorn {
namespace {

/// Has a bit for each register, in the order in which their records were made.
using RegisterSet = BitVector;

/// Compares the members one by one; a set comes before those that it begins.
struct LessRegisterSet {
  bool operator()(const RegisterSet& A, const RegisterSet& B) const {
    return std::ranges::lexicographical_compare(A.set_bits(), B.set_bits());
  }
};

/// The distinct sets, each with its class once that exists.
using RegisterSetMap = std::map<RegisterSet, ClassInfo*, LessRegisterSet>;
using SetEntry = RegisterSetMap::value_type;

/// Turns lists of registers into sets.
class RegisterNumbering {
public:
  explicit RegisterNumbering(const CodeGenRegBank& Bank) {
    for (const CodeGenRegister& Reg : Bank.getRegisters())
      Registers.push_back(Reg.TheDef);
    std::ranges::sort(Registers, LessRecordByID());
    for (unsigned Bit = 0; Bit != size(); ++Bit)
      Bits[Registers[Bit]] = Bit;
  }

  unsigned size() const { return Registers.size(); }
  const Record* getRegister(unsigned Bit) const { return Registers[Bit]; }

  RegisterSet makeSet(ArrayRef<const Record*> Members) const {
    RegisterSet Set(size());
    for (const Record* Reg : Members)
      Set.set(Bits.lookup(Reg));
    return Set;
  }

private:
  std::vector<const Record*> Registers;
  DenseMap<const Record*, unsigned> Bits;
};

/// For each register, the sets that hold it, in order.
std::vector<std::vector<const SetEntry*>> findHolders(const RegisterSetMap& Sets,
                                                      unsigned NumRegisters) {
  std::vector<std::vector<const SetEntry*>> Holders(NumRegisters);
  for (const SetEntry& Entry : Sets)
    for (const unsigned Bit : Entry.first.set_bits())
      Holders[Bit].push_back(&Entry);
  return Holders;
}

/// Adds each register's smallest set and returns these; null for a register that no set holds.
std::vector<const SetEntry*> addIntersections(RegisterSetMap& Sets, unsigned NumRegisters) {
  std::vector<const SetEntry*> Smallest;
  std::map<std::vector<const SetEntry*>, const SetEntry*> Known = {{{}, nullptr}};
  for (const std::vector<const SetEntry*>& Holders : findHolders(Sets, NumRegisters)) {
    const auto [Result, IsNew] = Known.try_emplace(Holders);
    if (IsNew) {
      RegisterSet Common = Holders.front()->first;
      for (const SetEntry* Holder : Holders)
        Common &= Holder->first;
      Result->second = &*Sets.try_emplace(std::move(Common)).first;
    }
    Smallest.push_back(Result->second);
  }
  return Smallest;
}

void linkSupersets(const RegisterSetMap& Sets, unsigned NumRegisters) {
  const auto Holders = findHolders(Sets, NumRegisters);
  std::vector<const SetEntry*> All;
  for (const SetEntry& Entry : Sets)
    All.push_back(&Entry);

  // Whatever contains a set also holds its first member.
  for (const auto& [Set, Class] : Sets)
    for (const SetEntry* Other : Set.any() ? Holders[Set.find_first()] : All)
      if (Other->second != Class && Set.isSubsetOf(Other->first))
        Class->SuperClasses.push_back(Other->second);
}

/// The first name becomes that of the class; further ones only show in its comment.
void addName(ClassInfo& Class, StringRef Name, const Record* Namer) {
  if (Class.ValueName.empty()) {
    Class.setName(Name, Namer);
    checkCppIdentifier(Class.EnumName, Namer, "operand class enumerator");
  } else {
    Class.ValueName += ',';
  }
  Class.ValueName += Name;
}

} // namespace

void AsmMatcherInfo::buildRegisterClasses() {
  const CodeGenRegBank& Bank = Target.getRegBank();
  const RegisterNumbering Numbering(Bank);

  RegisterSetMap Sets;
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    Sets.try_emplace(Numbering.makeSet(RC.Orders.front()));
  for (const Record* Reg : SingletonRegisters)
    Sets.try_emplace(Numbering.makeSet(Reg));
  const std::vector<const SetEntry*> Smallest = addIntersections(Sets, Numbering.size());

  for (unsigned Number = 0; auto& [Set, Class] : Sets) {
    Class = &createClass(ClassInfo::RegisterClass);
    Class->setName("Reg" + utostr(Number++));
    Class->RenderMethod = "addRegOperands";
    Class->NumRegisters = Set.count();
  }
  linkSupersets(Sets, Numbering.size());

  for (const CodeGenRegisterClass& RC : Bank.getRegClasses()) {
    if (!RC.getDef())
      continue;
    ClassInfo* Class = Sets.at(Numbering.makeSet(RC.Orders.front()));
    addName(*Class, RC.Name, RC.getDef());
    RegisterClassClasses[RC.getDef()] = Class;
  }
  for (unsigned Bit = 0; Bit != Numbering.size(); ++Bit)
    if (Smallest[Bit])
      RegisterClasses[Numbering.getRegister(Bit)] = Smallest[Bit]->second;
  for (const Record* Reg : SingletonRegisters)
    addName(*RegisterClasses.at(Reg), Reg->getName(), Reg);
}

} // namespace vorn
