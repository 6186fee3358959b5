// The classes of tokens and of `AsmOperandClass` records, and the order of all classes.

#include "Asm/AsmMatcherInfo.h"

#include "Asm/MethodName.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <string_view>

namespace vorn {
namespace {

/// The name of a method in a field, or `Default` if that is unset.
std::string readMethod(const Record* Def, StringRef Field, const Twine& Default) {
  const Init* Value = Def->getValueInit(Field);
  if (const auto* Text = dyn_cast<StringInit>(Value))
    return Text->getValue();
  // A value of another type is an error in the record, so it is refused instead of being hidden by
  // the default.
  if (!isa<UnsetInit>(Value))
    PrintFatalError(Def, "field '" + Field + "' must be a string or unset");
  return Default.str();
}

/// Puts the narrower class first, so that the matcher tries it first.
struct ClassSortKey {
  explicit ClassSortKey(const ClassInfo* Class) : Kind(Class->Kind), Name(Class->ValueName) {
    // Register sets are ranked by size alone, so a set of 8 registers comes before one of 16. They
    // leave Family empty.
    if (Class->isRegisterClass()) {
      Breadth = Class->NumRegisters;
      return;
    }
    const ClassInfo* Root = Class;
    // Follows only the first super class at each step. If A is under B and B under C, then A gets
    // -2, B gets -1 and C gets 0, which puts A first. The walk ends because addSuperClass refuses
    // cycles.
    for (; !Root->SuperClasses.empty(); Root = Root->SuperClasses.front())
      --Breadth;
    if (Class->isUserClass())
      Family = Root->ValueName;
  }

  // Compares the fields in the order of their declaration, so that order is the sort order. Name
  // comes last and only breaks ties.
  auto operator<=>(const ClassSortKey&) const = default;

  ClassInfo::ClassInfoKind Kind;
  std::string_view Family; ///< Keeps the user classes of one root together.
  int Breadth = 0;         ///< The size of a register set; else the depth below the root, negated.
  std::string_view Name;
};

} // namespace

ClassInfo& AsmMatcherInfo::createClass(ClassInfo::ClassInfoKind Kind) {
  // A deque keeps its elements in place as it grows, so the class pointers held in the maps and in
  // SuperClasses stay valid.
  return ClassPool.emplace_back(Kind);
}

ClassInfo& AsmMatcherInfo::getTokenClass(StringRef Token, const Record* User) {
  // A new token gets a null slot, filled below through this reference. Equal texts therefore share
  // one class, and applyTokenAliases can compare tokens by address.
  ClassInfo*& Class = TokenClasses[Token];
  if (!Class) {
    Class = &createClass(ClassInfo::Token);
    // Only the first user is recorded; it serves as the location for errors about the enumerator.
    Class->Namer = User;
    Class->ClassName = "Token";
    Class->EnumName = "MCK_" + getEnumNameForToken(Token);
    Class->ValueName = Token;
    // A token has neither method. The text is no C++ name, so it could not pass for one in the
    // output.
    Class->PredicateMethod = Class->RenderMethod = "<invalid>";
  }
  return *Class;
}

void AsmMatcherInfo::applyTokenAliases() {
  for (const Record* Def : Records.getAllDerivedDefinitions("TokenAlias")) {
    ClassInfo& From = getTokenClass(Def->getValueAsString("FromToken"), Def);
    const ClassInfo& To = getTokenClass(Def->getValueAsString("ToToken"), Def);
    if (&From == &To)
      PrintFatalError(Def, "error: Destination value identical to source value.");
    addSuperClass(From, To, Def);
  }
}

void AsmMatcherInfo::buildOperandClasses() {
  // A record may name a later one as its super class.
  const std::vector<Record*>& Defs = Records.getAllDerivedDefinitions("AsmOperandClass");
  for (const Record* Def : Defs)
    AsmOperandClasses[Def] = &createClass(ClassInfo::UserClass);
  for (const Record* Def : Defs)
    buildOperandClass(Def);
}

void AsmMatcherInfo::buildOperandClass(const Record* Def) {
  ClassInfo& Class = *AsmOperandClasses.lookup(Def);
  // Set before the super classes are added, because addSuperClass names the class in its error
  // about a cycle.
  Class.ValueName = Def->getName();
  for (const Init* Value : *Def->getValueAsListInit("SuperClasses")) {
    if (const ClassInfo* Super = findUserClass(Value))
      addSuperClass(Class, *Super, Def);
    else
      PrintError(Def, "Invalid super class reference!");
  }

  // Must come before the lines below, which build on ClassName and EnumName. With the ClassName
  // "Imm" and both method fields unset, the methods are isImm and addImmOperands.
  Class.setName(Def->getValueAsString("Name"), Def);
  checkCppIdentifier(Class.EnumName, Def, "operand class enumerator");
  Class.PredicateMethod = readMethod(Def, "PredicateMethod", "is" + Class.ClassName);
  Class.RenderMethod = readMethod(Def, "RenderMethod", "add" + Class.ClassName + "Operands");
  Class.ParserMethod = getTextOrEmpty(Def->getValueInit("ParserMethod"));
  Class.DiagnosticType = getTextOrEmpty(Def->getValueInit("DiagnosticType"));
  checkMethodName(Class.PredicateMethod, Def, "PredicateMethod");
  checkMethodName(Class.RenderMethod, Def, "RenderMethod");
  if (!Class.ParserMethod.empty())
    checkMethodName(Class.ParserMethod, Def, "ParserMethod");
  // Checked with the prefix under which emitOperandDiagnosticTypes writes it, so a type may begin
  // with a digit: "4Bit" becomes Match_4Bit. An empty type means that there is none.
  if (!Class.DiagnosticType.empty())
    checkCppIdentifier("Match_" + Class.DiagnosticType, Def, "diagnostic enumerator");
  // An unset field is no BitInit, so the cast gives null and the class counts as required.
  const auto* Optional = dyn_cast<BitInit>(Def->getValueInit("IsOptional"));
  Class.IsOptional = Optional && Optional->getValue();
}

void AsmMatcherInfo::addSuperClass(ClassInfo& Sub, const ClassInfo& Super, const Record* Def) {
  // Tested before the link is added, so the graph never holds a cycle. If A is already under B,
  // putting B under A is refused here.
  if (Super.isSubsetOf(Sub))
    PrintFatalError(Def, "cycle in the super classes of '" + Sub.ValueName + "'");
  Sub.SuperClasses.push_back(&Super);
  // Kept with its record so that sortClasses can check the final order and report the record that
  // asked for the link.
  SuperClassLinks.push_back({&Sub, &Super, Def});
}

/// Null unless the value is an `AsmOperandClass` record.
ClassInfo* AsmMatcherInfo::findUserClass(const Init* Value) const {
  const Record* Def = getDefOrNull(Value);
  return Def ? AsmOperandClasses.lookup(Def) : nullptr;
}

const ClassInfo& AsmMatcherInfo::getRegisterClassClass(const Record* RegClass,
                                                       const Record* User) const {
  // Filled by buildRegisterClasses, so this works only after that step. User serves just to locate
  // the error.
  const ClassInfo* Class = RegisterClassClasses.lookup(RegClass);
  if (!Class)
    PrintFatalError(User, "register class has no class info!");
  return *Class;
}

const ClassInfo& AsmMatcherInfo::getOperandClass(const Record* Operand) const {
  if (Operand->isSubClassOf("RegisterOperand")) {
    const RecordVal* MatchClass = Operand->getValue("ParserMatchClass");
    if (!MatchClass)
      PrintFatalError("Record `" + Operand->getName() + "' does not have a ParserMatchClass!\n");
    // The operand's own match class wins; if the field holds no AsmOperandClass record, the class
    // of its RegClass is used instead.
    if (const ClassInfo* Class = findUserClass(MatchClass->getValue()))
      return *Class;
    return getRegisterClassClass(Operand->getValueAsDef("RegClass"), Operand);
  }
  if (Operand->isSubClassOf("RegisterClass"))
    return getRegisterClassClass(Operand, Operand);

  if (!Operand->isSubClassOf("Operand"))
    PrintFatalError(Operand,
                    "Operand `" + Operand->getName() + "' does not derive from class Operand!\n");
  // Unlike a RegisterOperand, a plain Operand has no register class to fall back on, so a missing
  // match class is fatal.
  const ClassInfo* Class = AsmOperandClasses.lookup(Operand->getValueAsDef("ParserMatchClass"));
  if (!Class)
    PrintFatalError(Operand, "operand has no match class!");
  return *Class;
}

/// Of two classes that clash, the error is put at the later one's record where it has one.
void AsmMatcherInfo::checkEnumNames() const {
  const auto Describe = [](const ClassInfo& Class) -> std::string {
    if (Class.isToken())
      return "token '" + Class.ValueName + "'";
    if (Class.isUserClass())
      return "operand class '" + Class.ValueName + "'";
    if (!Class.Namer)
      return "register set '" + Class.ClassName + "'";
    return (Class.Namer->isSubClassOf("RegisterClass") ? "register class '" : "register '") +
           Class.ClassName + "'";
  };
  StringMap<const ClassInfo*> Owners;
  // The pool is walked in order of creation, so First is always the older of two classes that
  // clash.
  for (const ClassInfo& Class : ClassPool) {
    const auto [Entry, IsNew] = Owners.emplace_second(Class.EnumName, &Class);
    if (IsNew)
      continue;
    const ClassInfo& First = *Entry->second;
    const std::string Message =
        Describe(First) + " and " + Describe(Class) + " both become " + Class.EnumName;
    if (const Record* Where = Class.Namer ? Class.Namer : First.Namer)
      PrintFatalError(Where, Message);
    PrintFatalError(Message);
  }
}

// Super classes beyond the first can defeat the sort. If S lists M and then A, both roots, S has
// the family "M" while A has "A", so A lands before S and the last loop ends in a fatal error.
void AsmMatcherInfo::sortClasses() {
  std::vector<std::pair<ClassSortKey, ClassInfo*>> Keyed;
  for (ClassInfo& Class : ClassPool)
    Keyed.emplace_back(ClassSortKey(&Class), &Class);
  // Sorts by the key alone; comparing whole pairs would let pointer values break ties and make the
  // output vary between runs.
  std::ranges::stable_sort(Keyed, {}, &std::pair<ClassSortKey, ClassInfo*>::first);
  for (const auto& [Key, Class] : Keyed) {
    // Read before the push, so Position equals the index in Classes. This holds only if Classes
    // starts out empty, so the function must run once.
    Class->Position = Classes.size();
    Classes.push_back(Class);
  }

  // The key knows only of parents, so it may misplace a class against its other super classes.
  for (const auto& [Sub, Super, Def] : SuperClassLinks)
    if (Sub->Position > Super->Position)
      PrintFatalError(Def, "operand class '" + Sub->ValueName +
                               "' cannot be ordered before its super class '" + Super->ValueName +
                               "'");
}

} // namespace vorn
