// -gen-callingconv: turns each calling convention into a function that decides where one argument
// or result goes. The function returns false once an action has placed the value.

#include "Backends.h"

#include "Target/CodeGenTarget.h"
#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/StringSet.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

constexpr StringRef DataLayout = "State.getMachineFunction().getDataLayout()";
constexpr StringRef LocType = "EVT(LocVT).getTypeForEVT(State.getContext())";
constexpr StringRef ConventionArguments = "(ValNo, ValVT, LocVT, LocInfo, ArgFlags, State)";

/// The types of the signature, which a function of the same name would hide.
constexpr StringRef TakenTypes[] = {"CCState", "MVT"};

/// The types that only some actions write: a function of the same name hides them where they do.
constexpr StringRef BodyTypes[] = {"EVT", "MCPhysReg"};

/// The parameters of every function, which hide a convention of the same name in its body.
constexpr StringRef Parameters[] = {"ArgFlags", "LocInfo", "LocVT", "State", "ValNo", "ValVT"};

int32_t getInt32(const Record* Action, StringRef Field) {
  const int64_t Value = Action->getValueAsInt(Field);
  if (Value < INT32_MIN || Value > INT32_MAX)
    PrintFatalError(Action, Field + " of '" + Action->getName() + "' is out of range");
  return static_cast<int32_t>(Value);
}

std::string getRegisterName(const ListInit* Registers, unsigned Index) {
  const Record* Reg = Registers->getElementAsRecord(Index);
  checkCppIdentifier(Reg->getName(), Reg, "register");
  return getQualifiedName(Reg);
}

[[noreturn]] void reportUnknownAction(const Record* Action, StringRef Class) {
  Action->dump();
  PrintFatalError("Unknown " + Class + "!");
}

/// Turns each convention that is not "Custom" into the text of a prototype and a function. The
/// text is code made from the actions, and every fault of an action is found while it is made, so
/// it is all made before any of it is written.
class CallingConvEmitter {
public:
  explicit CallingConvEmitter(const RecordKeeper& Records) : Records(Records), OS(Text) {}

  /// The prototypes and the functions.
  std::string run() &&;

private:
  void emitSignature(const Record* CC);
  void emitFunction(const Record* CC);
  void EmitAction(const Record* Action);
  void emitCondition(const Record* Action);
  void emitUnconditionalAction(const Record* Action);

  void emitDelegateTo(const Record* Action);
  void emitAssignToReg(const Record* Action);
  void emitAssignToRegWithShadow(const Record* Action);
  void emitAssignToStack(const Record* Action);
  void emitAssignToStackWithShadow(const Record* Action);
  void emitPromoteToType(const Record* Action);
  void emitPromoteToUpperBits(const Record* Action);
  void emitBitConvertToType(const Record* Action);
  void emitPassIndirect(const Record* Action);
  void emitPassByVal(const Record* Action);
  void emitCustom(const Record* Action);

  std::string emitRegisterChoice(const ListInit* Registers);
  std::string emitRegisterTable(StringRef Stem, const ListInit* Registers);
  void emitRegisterAssignment(const std::string& Candidates);
  void emitStackAssignment(const std::string& Arguments);
  MVT emitLocTypeChange(const Record* Action);
  void emitExtensionChoice(StringRef Suffix);

  void checkCallee(const Record* Action, StringRef Callee, StringRef Kind);
  void noteBodyTypeFunction(const Record* Owner, StringRef Name, StringRef Kind);

  /// Starts a line.
  raw_ostream& line() { return OS.indent(Indent); }

  /// Starts the line under an `if` without braces, which has twice the indentation.
  raw_ostream& nestedLine() { return OS.indent(2 * Indent); }

  const RecordKeeper& Records;
  std::string Text;
  raw_string_ostream OS;
  unsigned Indent = 2;
  unsigned ListCounter = 0; ///< Numbers the tables and offsets of the current function.
  /// The tables and offsets declared in the open blocks of the current function.
  std::vector<std::string> Locals;
  /// The functions named like one of `BodyTypes`, with what brings them.
  std::vector<std::tuple<std::string, const Record*, std::string>> BodyTypeFunctions;
  StringSet WrittenTypes; ///< Those of `BodyTypes` that the text writes.
};

std::string CallingConvEmitter::run() && {
  // The prototypes let a convention delegate to one further down.
  std::vector<const Record*> Conventions;
  NameScope Functions;
  for (const StringRef Type : TakenTypes)
    Functions.reserve(Type, "a type that the functions take");
  for (const Record* CC : Records.getAllDerivedDefinitions("CallingConv")) {
    if (CC->getValueAsBit("Custom"))
      continue;
    checkCppIdentifier(CC->getName(), CC, "calling convention");
    Functions.declare(CC->getName(), CC, "calling convention '" + CC->getName() + "'");
    noteBodyTypeFunction(CC, CC->getName(), "calling convention");
    Conventions.push_back(CC);
    emitSignature(CC);
    OS << ";\n";
  }

  for (const Record* CC : Conventions)
    emitFunction(CC);
  for (const auto& [Name, Owner, Kind] : BodyTypeFunctions)
    if (WrittenTypes.contains(Name))
      PrintFatalError(Owner, "'" + Name +
                                 "' is written for both a type that the functions take and " +
                                 Kind + " '" + Name + "'");
  return std::move(OS.str());
}

void CallingConvEmitter::emitSignature(const Record* CC) {
  const std::string Head = "static bool " + CC->getName() + "(";
  OS << Head << "unsigned ValNo, MVT ValVT,\n";
  OS.indent(Head.size()) << "MVT LocVT, CCValAssign::LocInfo LocInfo,\n";
  OS.indent(Head.size()) << "ISD::ArgFlagsTy ArgFlags, CCState &State)";
}

void CallingConvEmitter::emitFunction(const Record* CC) {
  ListCounter = 0;
  Locals.clear();
  const ListInit* Actions = CC->getValueAsListInit("Actions");
  OS << "\n\n";
  emitSignature(CC);
  OS << " {\n";
  for (unsigned I = 0; I != Actions->size(); ++I) {
    OS << "\n";
    EmitAction(Actions->getElementAsRecord(I));
  }
  OS << "\n  return true;  // CC didn't match.\n}\n";
}

/// An action is a chain of conditions that ends in one unconditional action.
void CallingConvEmitter::EmitAction(const Record* Action) {
  SmallPtrSet<const Record*, 8> Conditions;
  const size_t OuterLocals = Locals.size();
  while (Action->isSubClassOf("CCPredicateAction")) {
    if (!Conditions.insert(Action).second)
      PrintFatalError(Action,
                      "Calling convention action '" + Action->getName() + "' contains itself");
    line() << "if (";
    emitCondition(Action);
    OS << ") {\n";
    Indent += 2;
    Action = Action->getValueAsDef("SubAction");
  }

  emitUnconditionalAction(Action);

  for (size_t Open = Conditions.size(); Open != 0; --Open) {
    Indent -= 2;
    line() << "}\n";
  }
  // What the action declared inside its condition's braces is gone after them.
  if (!Conditions.empty())
    Locals.resize(OuterLocals);
}

void CallingConvEmitter::emitCondition(const Record* Action) {
  if (Action->isSubClassOf("CCIfType")) {
    const ListInit* VTs = Action->getValueAsListInit("VTs");
    if (VTs->empty())
      PrintFatalError(Action, "CCIfType '" + Action->getName() + "' lists no types");
    for (unsigned I = 0; I != VTs->size(); ++I) {
      if (I != 0)
        (OS << " ||\n").indent(Indent + 4);
      OS << "LocVT == " << getEnumName(getValueType(VTs->getElementAsRecord(I)));
    }
  } else if (Action->isSubClassOf("CCIf")) {
    OS << Action->getValueAsString("Predicate");
  } else {
    reportUnknownAction(Action, "CCPredicateAction");
  }
}

void CallingConvEmitter::emitUnconditionalAction(const Record* Action) {
  using Writer = void (CallingConvEmitter::*)(const Record*);
  static constexpr std::pair<StringRef, Writer> Writers[] = {
      {"CCDelegateTo", &CallingConvEmitter::emitDelegateTo},
      {"CCAssignToReg", &CallingConvEmitter::emitAssignToReg},
      {"CCAssignToRegWithShadow", &CallingConvEmitter::emitAssignToRegWithShadow},
      {"CCAssignToStack", &CallingConvEmitter::emitAssignToStack},
      {"CCAssignToStackWithShadow", &CallingConvEmitter::emitAssignToStackWithShadow},
      {"CCPromoteToType", &CallingConvEmitter::emitPromoteToType},
      {"CCPromoteToUpperBitsInType", &CallingConvEmitter::emitPromoteToUpperBits},
      {"CCBitConvertToType", &CallingConvEmitter::emitBitConvertToType},
      {"CCPassIndirect", &CallingConvEmitter::emitPassIndirect},
      {"CCPassByVal", &CallingConvEmitter::emitPassByVal},
      {"CCCustom", &CallingConvEmitter::emitCustom},
  };
  for (const auto& [Class, Write] : Writers)
    if (Action->isSubClassOf(Class))
      return (this->*Write)(Action);
  reportUnknownAction(Action, "CCAction");
}

/// A parameter or local of the calling function hides a function of the same name that it calls,
/// and a function that the consumer declares hides a type of the same name.
void CallingConvEmitter::checkCallee(const Record* Action, StringRef Callee, StringRef Kind) {
  const auto Meet = [&](StringRef What) {
    PrintFatalError(Action, "'" + Callee + "' is written for both " + What + " and " + Kind + " '" +
                                Callee + "'");
  };
  if (std::ranges::find(TakenTypes, Callee) != std::end(TakenTypes))
    Meet("a type that the functions take");
  noteBodyTypeFunction(Action, Callee, Kind);
  if (std::ranges::find(Parameters, Callee) != std::end(Parameters))
    Meet("a parameter of the calling function");
  if (std::ranges::find(Locals, Callee) != Locals.end())
    Meet("a local of the calling function");
}

/// A function named like a type that only some actions write is refused once the text is known.
void CallingConvEmitter::noteBodyTypeFunction(const Record* Owner, StringRef Name, StringRef Kind) {
  if (std::ranges::find(BodyTypes, Name) != std::end(BodyTypes))
    BodyTypeFunctions.emplace_back(Name.str(), Owner, Kind.str());
}

void CallingConvEmitter::emitDelegateTo(const Record* Action) {
  const std::string& Callee = Action->getValueAsDef("CC")->getName();
  checkCallee(Action, Callee, "calling convention");
  line() << "if (!" << Callee << ConventionArguments << ")\n";
  line() << "  return false;\n";
}

void CallingConvEmitter::emitAssignToReg(const Record* Action) {
  emitRegisterAssignment(emitRegisterChoice(Action->getValueAsListInit("RegList")));
}

void CallingConvEmitter::emitAssignToRegWithShadow(const Record* Action) {
  const ListInit* Registers = Action->getValueAsListInit("RegList");
  const ListInit* Shadows = Action->getValueAsListInit("ShadowRegList");
  constexpr StringRef BadLength = "Invalid length of list of shadowed registers";
  if (Shadows->empty())
    PrintFatalError(Action, BadLength);
  if (Shadows->size() != Registers->size())
    PrintFatalError(BadLength);

  const std::string Candidates = emitRegisterChoice(Registers);
  emitRegisterAssignment(Candidates + ", " + emitRegisterChoice(Shadows));
}

void CallingConvEmitter::emitAssignToStack(const Record* Action) {
  const auto FieldOrQuery = [&](StringRef Field, StringRef Query) {
    if (const int32_t Value = getInt32(Action, Field))
      return itostr(Value);
    WrittenTypes.insert("EVT");
    return ("\n" + std::string(Indent + 2, ' ') + DataLayout + "." + Query + "(" + LocType + ")")
        .str();
  };
  const std::string Size = FieldOrQuery("Size", "getTypeAllocSize");
  emitStackAssignment(Size + ", " + FieldOrQuery("Align", "getABITypeAlignment"));
}

void CallingConvEmitter::emitAssignToStackWithShadow(const Record* Action) {
  const int32_t Size = getInt32(Action, "Size");
  const int32_t Align = getInt32(Action, "Align");
  const std::string Shadows =
      emitRegisterTable("ShadowRegList", Action->getValueAsListInit("ShadowRegList"));
  emitStackAssignment(itostr(Size) + ", " + itostr(Align) + ", " + Shadows);
}

void CallingConvEmitter::emitPromoteToType(const Record* Action) {
  if (emitLocTypeChange(Action).isFloatingPoint())
    line() << "LocInfo = CCValAssign::FPExt;\n";
  else
    emitExtensionChoice("");
}

void CallingConvEmitter::emitPromoteToUpperBits(const Record* Action) {
  if (emitLocTypeChange(Action).isFloatingPoint())
    PrintFatalError("CCPromoteToUpperBitsInType does not handle floating point");
  emitExtensionChoice("Upper");
}

void CallingConvEmitter::emitBitConvertToType(const Record* Action) {
  emitLocTypeChange(Action);
  line() << "LocInfo = CCValAssign::BCvt;\n";
}

void CallingConvEmitter::emitPassIndirect(const Record* Action) {
  emitLocTypeChange(Action);
  line() << "LocInfo = CCValAssign::Indirect;\n";
}

void CallingConvEmitter::emitPassByVal(const Record* Action) {
  line() << "State.HandleByVal(ValNo, ValVT, LocVT, LocInfo, " << getInt32(Action, "Size") << ", "
         << getInt32(Action, "Align") << ", ArgFlags);\n";
  line() << "return false;\n";
}

void CallingConvEmitter::emitCustom(const Record* Action) {
  const std::string& Function = Action->getValueAsString("FuncName");
  checkCallee(Action, Function, "custom function");
  line() << "if (" << Function << ConventionArguments << ")\n";
  nestedLine() << "return false;\n";
}

/// Returns the name of the only register, or else that of a new table of them.
std::string CallingConvEmitter::emitRegisterChoice(const ListInit* Registers) {
  return Registers->size() == 1 ? getRegisterName(Registers, 0)
                                : emitRegisterTable("RegList", Registers);
}

/// Returns the name of the table.
std::string CallingConvEmitter::emitRegisterTable(StringRef Stem, const ListInit* Registers) {
  WrittenTypes.insert("MCPhysReg");
  std::string Name = Stem.str() + utostr(++ListCounter);
  Locals.push_back(Name);
  line() << "static const MCPhysReg " << Name << "[] = {\n";
  line() << "  ";
  ListSeparator Comma;
  for (unsigned I = 0; I != Registers->size(); ++I)
    OS << Comma << getRegisterName(Registers, I);
  OS << "\n";
  line() << "};\n";
  return Name;
}

void CallingConvEmitter::emitRegisterAssignment(const std::string& Candidates) {
  line() << "if (unsigned Reg = State.AllocateReg(" << Candidates << ")) {\n";
  line() << "  State.addLoc(CCValAssign::getReg(ValNo, ValVT, Reg, LocVT, LocInfo));\n";
  line() << "  return false;\n";
  line() << "}\n";
}

void CallingConvEmitter::emitStackAssignment(const std::string& Arguments) {
  const std::string Offset = "Offset" + utostr(++ListCounter);
  Locals.push_back(Offset);
  line() << "unsigned " << Offset << " = State.AllocateStack(" << Arguments << ");\n";
  line() << "State.addLoc(CCValAssign::getMem(ValNo, ValVT, " << Offset << ", LocVT, LocInfo));\n";
  line() << "return false;\n";
}

/// Returns the new type.
MVT CallingConvEmitter::emitLocTypeChange(const Record* Action) {
  const MVT::SimpleValueType VT = getValueType(Action->getValueAsDef("DestTy"));
  line() << "LocVT = " << getEnumName(VT) << ";\n";
  return VT;
}

void CallingConvEmitter::emitExtensionChoice(StringRef Suffix) {
  line() << "if (ArgFlags.isSExt())\n";
  nestedLine() << "LocInfo = CCValAssign::SExt" << Suffix << ";\n";
  line() << "else if (ArgFlags.isZExt())\n";
  nestedLine() << "LocInfo = CCValAssign::ZExt" << Suffix << ";\n";
  line() << "else\n";
  nestedLine() << "LocInfo = CCValAssign::AExt" << Suffix << ";\n";
}

} // namespace

void EmitCallingConv(RecordKeeper& Records, raw_ostream& OS) {
  const std::string Text = CallingConvEmitter(Records).run();
  emitSourceFileHeader("Calling Convention Implementation Fragment", OS);
  OS << Text;
}

} // namespace vorn
