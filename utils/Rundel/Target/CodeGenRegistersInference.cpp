// Closes the register classes under the three questions that generated code must answer with a
// class: which members have a given sub-register, which belong to a second class as well, and which
// have their sub-register in a second class.
//
// A new class takes its name from the first question that needs it, so the order of visits shows in
// the output.

#include "Target/CodeGenRegisters.h"

#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Rundel/Error.h"

#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vorn {
namespace {

/// What tells classes apart.
struct ClassKey {
  const BitVector* Members; ///< By register number.
  unsigned SpillSize;
  unsigned SpillAlignment;

  bool operator==(const ClassKey& Other) const {
    return std::tie(SpillSize, SpillAlignment, *Members) ==
           std::tie(Other.SpillSize, Other.SpillAlignment, *Other.Members);
  }

  struct Hash {
    size_t operator()(const ClassKey& Key) const { return Key.Members->hash(); }
  };
};

/// The sub-registers that the members of a class have at one index, which all of them must have.
class Projection {
public:
  Projection(const CodeGenRegisterClass& RC, CodeGenSubRegIndex* Idx)
      : Subs(RC.getMemberBits().size()) {
    for (const CodeGenRegister* Super : RC.Members) {
      const unsigned Sub = Super->getSubRegs().at(Idx)->EnumValue;
      Pairs.emplace_back(Super->EnumValue, Sub);
      Subs.set(Sub);
    }
  }

  /// By register number, as are the other sets.
  const BitVector& getSubs() const { return Subs; }

  /// The members whose sub-register is among `SomeSubs`.
  BitVector getSupersOf(const BitVector& SomeSubs) const {
    BitVector Supers(Subs.size());
    for (const auto& [Super, Sub] : Pairs)
      if (SomeSubs.test(Sub))
        Supers.set(Super);
    return Supers;
  }

private:
  BitVector Subs;
  std::vector<std::pair<unsigned, unsigned>> Pairs;
};

/// Appends classes to the list until each of the three questions has a class for its answer.
class ClassInference {
public:
  ClassInference(const CodeGenRegBank& Bank, std::list<CodeGenRegisterClass>& RegClasses)
      : Bank(Bank), RegClasses(RegClasses), ClassesWith(Bank.getRegisters().size() + 1) {
    for (CodeGenRegisterClass& RC : RegClasses)
      enter(RC);
  }

  void run();

private:
  void inferSubClassWithSubReg(CodeGenRegisterClass& RC);
  void inferCommonSubClass(const CodeGenRegisterClass& RC);
  void inferMatchingSuperRegClass(const CodeGenRegisterClass& RC, size_t FirstSubRC);

  const CodeGenRegisterClass* getOrCreateSubClass(const CodeGenRegisterClass& Parent,
                                                  const BitVector& Members, const Twine& Name);
  void enter(CodeGenRegisterClass& RC, const CodeGenRegisterClass* Parent = nullptr);
  void checkNewName(const std::string& Name, const CodeGenRegisterClass& Parent) const;
  BitVector getClassesWithAnyOf(const BitVector& Regs) const;

  const CodeGenRegBank& Bank;
  std::list<CodeGenRegisterClass>& RegClasses;
  std::vector<CodeGenRegisterClass*> Classes; ///< `RegClasses` by position.
  /// For each register number, the positions of the classes that hold the register.
  std::vector<BitVector> ClassesWith;
  std::unordered_map<ClassKey, const CodeGenRegisterClass*, ClassKey::Hash> Key2RC;

  /// Where a class comes from: the class it was cut from, if any, and the defined class at the
  /// start of that chain.
  struct Origin {
    const CodeGenRegisterClass* Parent;
    const Record* Def;
  };
  /// Classes by name, which the output spells as identifiers, so each must be unique.
  StringMap<Origin> Names;
};

// The classes fall into generations. A visit matches a class against all that exist; at the end of
// a generation, the visited classes are matched against those that have appeared since it began.
void ClassInference::run() {
  size_t GenerationEnd = Classes.size();
  for (size_t Visited = 0; Visited != Classes.size();) {
    CodeGenRegisterClass& RC = *Classes[Visited++];
    inferSubClassWithSubReg(RC);
    inferCommonSubClass(RC);
    inferMatchingSuperRegClass(RC, 0);

    if (Visited != GenerationEnd || Visited == Classes.size())
      continue;
    GenerationEnd = Classes.size();
    for (size_t Older = 0; Older != Visited; ++Older)
      inferMatchingSuperRegClass(*Classes[Older], Visited);
  }
}

void ClassInference::inferSubClassWithSubReg(CodeGenRegisterClass& RC) {
  const BitVector& All = RC.getMemberBits();
  std::map<const CodeGenSubRegIndex*, BitVector, LessEnumValue> MembersWith;
  for (const CodeGenRegister* Reg : RC.Members)
    for (const auto& [Idx, Sub] : Reg->getSubRegs())
      MembersWith.try_emplace(Idx, All.size()).first->second.set(Reg->EnumValue);

  for (const auto& [Idx, Members] : MembersWith)
    RC.SubClassWithSubReg[Idx] =
        Members == All ? &RC
                       : getOrCreateSubClass(RC, Members, Twine(RC.Name) + "_with_" + Idx->Name);
}

void ClassInference::inferCommonSubClass(const CodeGenRegisterClass& RC) {
  const BitVector Overlapping = getClassesWithAnyOf(RC.getMemberBits());
  BitVector Common;
  for (const unsigned Position : Overlapping.set_bits()) {
    const CodeGenRegisterClass* First = &RC;
    const CodeGenRegisterClass* Second = Classes[Position];
    Common = First->getMemberBits();
    Common &= Second->getMemberBits();

    // The common class needs the more demanding of the two spill slots.
    if (std::tie(Second->SpillSize, Second->SpillAlignment) >
        std::tie(First->SpillSize, First->SpillAlignment))
      std::swap(First, Second);
    getOrCreateSubClass(*First, Common, Twine(First->Name) + "_and_" + Second->Name);
  }
}

void ClassInference::inferMatchingSuperRegClass(const CodeGenRegisterClass& RC, size_t FirstSubRC) {
  if (RC.Members.empty())
    return;

  // Only an index of the first member can be one that all members have.
  for (const auto& [Idx, FirstSub] : RC.Members.front()->getSubRegs()) {
    if (RC.getSubClassWithSubReg(Idx) != &RC)
      continue;
    const Projection Parts(RC, Idx);
    const BitVector Overlapping = getClassesWithAnyOf(Parts.getSubs());

    // Many classes cut the same registers out of the parts, and only the first can add a class.
    std::unordered_set<BitVector> SeenCuts;
    BitVector Cut;
    for (const unsigned Position : Overlapping.set_bits()) {
      if (Position < FirstSubRC)
        continue;
      CodeGenRegisterClass& SubRC = *Classes[Position];
      Cut = Parts.getSubs();
      Cut &= SubRC.getMemberBits();
      if (Cut == Parts.getSubs())
        SubRC.SuperRegClasses[Idx].push_back(&RC);
      else if (SeenCuts.insert(Cut).second)
        getOrCreateSubClass(RC, Parts.getSupersOf(Cut),
                            Twine(RC.Name) + "_with_" + Idx->Name + "_in_" + SubRC.Name);
    }
  }
}

/// The class with these members and the spill slot of `Parent`.
const CodeGenRegisterClass* ClassInference::getOrCreateSubClass(const CodeGenRegisterClass& Parent,
                                                                const BitVector& Members,
                                                                const Twine& Name) {
  if (auto Known = Key2RC.find({&Members, Parent.SpillSize, Parent.SpillAlignment});
      Known != Key2RC.end())
    return Known->second;

  // A few dozen overlapping classes can have more intersections than any memory holds.
  if (Classes.size() >= CodeGenRegBank::MaxCount)
    PrintFatalError("Too many register classes.");

  std::string Text = Name.str();
  checkNewName(Text, Parent);
  enter(RegClasses.emplace_back(Bank, std::move(Text), Parent, Members), &Parent);
  return Classes.back();
}

void ClassInference::checkNewName(const std::string& Name,
                                  const CodeGenRegisterClass& Parent) const {
  const auto Known = Names.find(Name);
  if (Known == Names.end())
    return;
  const Origin& Other = Known->second;
  if (!Other.Parent)
    PrintFatalError(Other.Def, "register class '" + Name +
                                   "' has the name of the class inferred from '" + Parent.Name +
                                   "'");
  const Record* Def = Names.lookup(Parent.Name).Def;
  if (Other.Parent == &Parent)
    PrintFatalError(Def, "register class '" + Parent.Name +
                             "' gives two inferred classes the name '" + Name + "'");
  PrintFatalError(Def, "register classes inferred from '" + Other.Parent->Name + "' and from '" +
                           Parent.Name + "' have the same name '" + Name + "'");
}

void ClassInference::enter(CodeGenRegisterClass& RC, const CodeGenRegisterClass* Parent) {
  Names.emplace_second(RC.Name,
                       Origin{Parent, Parent ? Names.lookup(Parent->Name).Def : RC.getDef()});
  // Of classes with equal keys, the first is found.
  Key2RC.try_emplace({&RC.getMemberBits(), RC.SpillSize, RC.SpillAlignment}, &RC);
  for (const CodeGenRegister* Reg : RC.Members) {
    ClassesWith[Reg->EnumValue].resize(Classes.size() + 1);
    ClassesWith[Reg->EnumValue].set(Classes.size());
  }
  Classes.push_back(&RC);
}

/// The positions of the present classes that hold at least one of `Regs`.
BitVector ClassInference::getClassesWithAnyOf(const BitVector& Regs) const {
  BitVector Positions(Classes.size());
  for (const unsigned Reg : Regs.set_bits())
    Positions |= ClassesWith[Reg];
  return Positions;
}

} // namespace

void CodeGenRegBank::computeInferredRegisterClasses() { ClassInference(*this, RegClasses).run(); }

} // namespace vorn
