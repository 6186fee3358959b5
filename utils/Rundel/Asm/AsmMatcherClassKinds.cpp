// Writes the enumeration of the operand classes and the functions that classify a parsed operand.

#include "Asm/AsmMatcherEmitter.h"

#include "EmitterSupport.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/StringMatcher.h"

#include <algorithm>

namespace vorn {
namespace {

// The text goes into the comment beside the enumerator. A class that is neither a token nor a user
// class is a register class, and one without a ValueName is called derived.
std::string describeClass(const ClassInfo& Class) {
  const std::string Quoted = "'" + Class.ValueName + "'";
  if (Class.isToken())
    return Quoted;
  if (Class.isUserClass())
    return "user defined class " + Quoted;
  return Class.ValueName.empty() ? "derived register class" : "register class " + Quoted;
}

void emitMatchClassEnumeration(const AsmMatcherInfo& Info, raw_ostream& OS) {
  OS << R"(namespace {

/// MatchClassKind - The kinds of classes which participate in
/// instruction matching.
enum MatchClassKind {
  InvalidMatchClass = 0,
  OptionalMatchClass = 1,
)";
  // The enumerators follow the order of Info.Classes, after the two fixed ones, so the class at
  // index 0 gets the value 2. The description may hold text of a token and is escaped to stay
  // inside its comment.
  for (const ClassInfo* Class : Info.Classes)
    OS << "  " << Class->EnumName << ", // " << escapeForComment(describeClass(*Class)) << '\n';
  OS << "  NumMatchClassKinds\n};\n\n}\n\n";
}

void emitMatchTokenString(const AsmMatcherInfo& Info, raw_ostream& OS) {
  std::vector<StringMatcher::StringPair> Matches;
  for (const ClassInfo* Class : Info.Classes)
    if (Class->isToken())
      Matches.emplace_back(Class->ValueName, "return " + Class->EnumName + ";");

  OS << "static MatchClassKind matchTokenString(StringRef Name) {\n";
  // The first argument is the name of the variable that the written code tests, so it has to match
  // the parameter in the line above. Text that matches no token falls through to
  // InvalidMatchClass.
  StringMatcher("Name", Matches, OS).Emit();
  OS << "  return InvalidMatchClass;\n}\n\n";
}

/// The enumerators, in order, of which the class is a proper subclass.
std::vector<StringRef> getSuperKinds(const ClassInfo& Class) {
  std::vector<const ClassInfo*> Ancestors = Class.getAncestors();
  std::ranges::sort(Ancestors, {}, &ClassInfo::Position);
  // The entries only refer to the EnumName of each class, so they are valid no longer than the
  // classes.
  std::vector<StringRef> Kinds;
  // This one goes first because its enumerator precedes those of all classes.
  if (Class.IsOptional)
    Kinds.push_back("OptionalMatchClass");
  for (const ClassInfo* Ancestor : Ancestors)
    Kinds.push_back(Ancestor->EnumName);
  return Kinds;
}

// Expects a class that passed HasSuperKinds. A single kind becomes one comparison, and more become
// an inner switch. That switch returns on every path, so the case needs no break after it.
void emitSubclassCase(const ClassInfo& Class, raw_ostream& OS) {
  const std::vector<StringRef> Kinds = getSuperKinds(Class);
  OS << "\n  case " << Class.EnumName << ":\n";
  if (Kinds.size() == 1) {
    OS << "    return B == " << Kinds.front() << ";\n";
    return;
  }
  OS << "    switch (B) {\n    default: return false;\n";
  for (const StringRef Kind : Kinds)
    OS << "    case " << Kind << ": return true;\n";
  OS << "    }\n";
}

void emitIsSubclass(const AsmMatcherInfo& Info, raw_ostream& OS) {
  // Has to agree with getSuperKinds(): a class that is optional or has a direct superclass gets at
  // least one kind there.
  const auto HasSuperKinds = [](const ClassInfo* Class) {
    return Class->IsOptional || !Class->SuperClasses.empty();
  };
  OS << R"(/// isSubclass - Compute whether \p A is a subclass of \p B.
static bool isSubclass(MatchClassKind A, MatchClassKind B) {
  if (A == B)
    return true;

)";
  // With no such class the switch would hold nothing but its default, so a plain return takes its
  // place.
  if (std::ranges::none_of(Info.Classes, HasSuperKinds)) {
    OS << "  return false;\n}\n\n";
    return;
  }
  OS << "  switch (A) {\n  default:\n    return false;\n";
  for (const ClassInfo* Class : Info.Classes)
    if (HasSuperKinds(Class))
      emitSubclassCase(*Class, OS);
  OS << "  }\n}\n\n";
}

// The written switch sits inside validateOperandClass and uses its Operand and Kind. When the
// predicate fails, a class with a DiagnosticType returns its own code at once, while one without
// breaks out and goes on to the register test.
void emitUserClassTests(const AsmMatcherInfo& Info, raw_ostream& OS) {
  OS << "  switch (Kind) {\n  default: break;\n";
  for (const ClassInfo* Class : Info.Classes) {
    if (!Class->isUserClass())
      continue;
    OS << "  // " << escapeForComment("'" + Class->ClassName + "' class") << '\n'
       << "  case " << Class->EnumName << ":\n"
       << "    if (Operand." << Class->PredicateMethod << "())\n"
       << "      return MCTargetAsmParser::Match_Success;\n";
    if (Class->DiagnosticType.empty())
      OS << "    break;\n";
    else
      OS << "    return " << Info.Target.getName() << "AsmParser::Match_" << Class->DiagnosticType
         << ";\n";
  }
  OS << "  } // end switch (Kind)\n\n";
}

void emitRegisterTest(const AsmMatcherInfo& Info, raw_ostream& OS) {
  OS << R"(  if (Operand.isReg()) {
    MatchClassKind OpKind;
    switch (Operand.getReg()) {
    default: OpKind = InvalidMatchClass; break;
)";
  // A register that is not listed keeps InvalidMatchClass. This is a subclass of nothing but
  // itself, and the head has already turned away that Kind, so such a register never matches.
  for (const auto& [Reg, Class] : Info.RegisterClasses)
    OS << "    case " << Info.Target.getName() << "::" << Reg->getName()
       << ": OpKind = " << Class->EnumName << "; break;\n";
  OS << R"(    }
    return isSubclass(OpKind, Kind) ? MCTargetAsmParser::Match_Success :
                                      MCTargetAsmParser::Match_InvalidOperand;
  }

)";
}

// The written tests run in a fixed order: invalid kind, token, user classes, registers, and
// failure for whatever is left. A token operand returns in the head, so no user predicate is asked
// about it.
void emitValidateOperandClass(const AsmMatcherInfo& Info, raw_ostream& OS) {
  constexpr StringRef Head =
      R"(static unsigned validateOperandClass(MCParsedAsmOperand &GOp, MatchClassKind Kind) {
  @Operand@ &Operand = (@Operand@&)GOp;
  if (Kind == InvalidMatchClass)
    return MCTargetAsmParser::Match_InvalidOperand;

  if (Operand.isToken())
    return isSubclass(matchTokenString(Operand.getToken()), Kind) ?
             MCTargetAsmParser::Match_Success :
             MCTargetAsmParser::Match_InvalidOperand;

)";
  // Only the name between the @ signs is replaced. The plain word Operand stays, as the name of
  // the variable that the later parts use.
  OS << fillIn(Head, {{"Operand", Info.OperandClass}});
  emitUserClassTests(Info, OS);
  emitRegisterTest(Info, OS);
  OS << "  return MCTargetAsmParser::Match_InvalidOperand;\n}\n\n";
}

} // namespace

// The argument is the value of the last class: three classes have the values 2 to 4, and 3 + 1 =
// 4. NumMatchClassKinds, one higher, is not counted in.
const char* getMatchClassType(const AsmMatcherInfo& Info) {
  // Two fixed enumerators precede the classes.
  return getMinimalTypeForRange(Info.Classes.size() + 1);
}

// The order matters to the written code. The functions use the enumeration, and
// validateOperandClass calls matchTokenString and isSubclass, so these have to be declared before
// it.
void emitMatchClasses(const AsmMatcherInfo& Info, raw_ostream& OS) {
  emitMatchClassEnumeration(Info, OS);
  emitMatchTokenString(Info, OS);
  emitIsSubclass(Info, OS);
  emitValidateOperandClass(Info, OS);
}

} // namespace vorn
