// The frame of the instruction information: its enumerations and its class.

#include "Tables/InstrInfoEmitter.h"

#include "Backends.h"
#include "EmitterSupport.h"
#include "Tables/CodeGenMapTable.h"
#include "Tables/RegisterEnumNames.h"
#include "Target/CodeGenSchedule.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"

#include <algorithm>
#include <span>

namespace vorn {
namespace {

constexpr StringRef ClassDeclaration = R"(namespace vorn {
struct @Target@GenInstrInfo : public TargetInstrInfo {
  explicit @Target@GenInstrInfo(int CFSetupOpcode = -1, int CFDestroyOpcode = -1, int CatchRetOpcode = -1);
  ~@Target@GenInstrInfo() override {}
};
} // end vorn namespace
)";

constexpr StringRef ClassConstructor = R"(namespace vorn {
extern const MCInstrDesc @Target@Insts[];
extern const unsigned @Target@InstrNameIndices[];
extern const char @Target@InstrNameData[];
@Target@GenInstrInfo::@Target@GenInstrInfo(int CFSetupOpcode, int CFDestroyOpcode, int CatchRetOpcode)
  : TargetInstrInfo(CFSetupOpcode, CFDestroyOpcode, CatchRetOpcode) {
  @InitCall@;
}
} // end vorn namespace
)";

/// Ends the run unless each instruction scheduling class, whose name is an enumerator, can be one.
/// A class is reported at its first instruction, or else at its itinerary class.
void checkSchedClassNames(const CodeGenTarget& Target, const CodeGenSchedModels& SchedModels) {
  std::vector<const Record*> Owners(SchedModels.NumInstrSchedClasses);
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum())
    if (const unsigned Idx = SchedModels.getSchedClassIdx(*Inst);
        Idx < Owners.size() && !Owners[Idx])
      Owners[Idx] = Inst->TheDef;
  // The model gives the names that it joins a suffix where they meet; an itinerary class keeps its
  // own, which may still meet the enumeration's fixed ones.
  NameScope Enumerators;
  Enumerators.reserve("SCHED_LIST_END", "the end of the scheduling class enumeration");
  for (unsigned I = 0; I != Owners.size(); ++I) {
    const CodeGenSchedClass& SC = SchedModels.getSchedClass(I);
    const Record* Owner = Owners[I] ? Owners[I] : SC.ItinClassDef;
    if (Owner)
      checkCppIdentifier(SC.Name, Owner, "scheduling class");
    else if (!isCppIdentifier(SC.Name))
      PrintFatalError("scheduling class '" + SC.Name + "' is not a valid C++ identifier");
    if (I == 0)
      Enumerators.reserve(SC.Name, "the class of instructions without a model");
    else
      Enumerators.declare(SC.Name, Owner, "scheduling class '" + SC.Name + "'");
  }
}

} // namespace

InstrInfoEmitter::InstrInfoEmitter(RecordKeeper& Records)
    : Records(Records),
      Patterns(*Pool::create<CodeGenDAGPatterns>(Records)),
      Target(Patterns.getTarget()),
      SchedModels(Target.getSchedModels()),
      Namespace(Target.getInstNamespace()) {}

void InstrInfoEmitter::run(raw_ostream& OS) const {
  // Every section is made, and refused if it must be, before the first byte; the errors come in
  // the order of the sections.
  checkCppIdentifier(Target.getName(), Target.getTargetRecord(), "target");
  checkEnums();
  const InstrDescriptorTables Descriptors = buildDescriptors();
  const NamedOperandTable NamedOperands(Target);
  checkOperandTypes();
  const InstrMapTables Mappings(Records, Target);
  checkInstructionNames(Mappings);
  checkTableNames(Descriptors);

  emitSourceFileHeader("Target Instruction Enum Values and Descriptors", OS);
  emitEnums(OS);
  emitDescriptors(Descriptors, OS);
  emitClassDeclaration(OS);
  emitClassConstructor(OS);
  emitNamedOperands(NamedOperands, OS);
  emitOperandTypes(OS);
  Mappings.emit(OS);
}

void InstrInfoEmitter::checkNamespace() const {
  // The namespace of the enumeration may be nested.
  SmallVector<StringRef, 2> Parts;
  StringRef(Namespace).split(Parts, "::");
  if (std::ranges::all_of(Parts, isCppIdentifier))
    return;
  const auto Owner = std::ranges::find(
      Target.getInstrsByEnum(), Namespace,
      [](const CodeGenInstruction* Inst) -> const std::string& { return Inst->Namespace; });
  PrintFatalError((*Owner)->TheDef, "namespace '" + Namespace + "' is not a valid C++ identifier");
}

void InstrInfoEmitter::checkInstructionNames(const InstrMapTables& Mappings) const {
  NameScope Scope;
  constexpr StringRef Fixed[] = {"INSTRUCTION_LIST_END", "getNamedOperandIdx", "Sched", "OpName",
                                 "OpTypes"};
  Scope.reserve(Fixed[0], "the end of the instruction enumeration");
  Scope.reserve(Fixed[1], "the lookup of named operands");
  for (const StringRef Nested : std::span(Fixed).subspan(2))
    Scope.reserve(Nested, "the namespace '" + Nested + "'");
  std::vector<std::string> MadeUp(std::begin(Fixed), std::end(Fixed));
  // The relations and the subtarget's features are declared in the target's namespace.
  const bool Shared = Target.getName() == Namespace;
  if (Shared)
    Mappings.declareColumnValues(Scope, MadeUp);
  // The consumer includes the register enumerations beside these. Their names can meet these only
  // where a record, such as a register, has a fixed name, or where an instruction, a relation or a
  // column value has a name shaped like one of theirs that no record has.
  const auto IsRecord = [this](StringRef Name) { return Records.getDef(Name) != nullptr; };
  const auto MayMeet = [](const CodeGenInstruction* Inst) {
    return mayMeetMadeUpName(Inst->TheDef->getName());
  };
  const auto MayMeetRelation = [](const Record* Mapping) {
    return mayMeetMadeUpName(Mapping->getName());
  };
  if (std::ranges::any_of(Fixed, IsRecord) || MadeUp.size() != std::size(Fixed) ||
      std::ranges::any_of(Target.getInstrsByEnum(), MayMeet) ||
      (Shared &&
       std::ranges::any_of(Records.getAllDerivedDefinitions("InstrMapping"), MayMeetRelation)))
    if (const CodeGenRegBank* Bank = getBankWritingIn(Target, Records, Namespace))
      declareRegisterNames(Target, *Bank, Namespace, Scope, &MadeUp);
  // Instructions, relations and features are records, so only the names that no record need have
  // can meet them; there are far fewer of those to look up than instructions.
  for (const std::string& Name : MadeUp) {
    const Record* Def = Records.getDef(Name);
    if (!Def)
      continue;
    if (Def->isSubClassOf("Instruction"))
      Scope.declare(Name, Def, "instruction '" + Name + "'");
    else if (Shared && Def->isSubClassOf("InstrMapping"))
      Scope.declare(Name, Def, "relation '" + Name + "'");
    else if (Shared && Def->isSubClassOf("SubtargetFeature"))
      Scope.declare(Name, Def, "subtarget feature '" + Name + "'");
  }
}

void InstrInfoEmitter::checkTableNames(const InstrDescriptorTables& Tables) const {
  const std::string& Name = Target.getName();
  std::vector<std::pair<std::string, std::string>> Written = {
      {Name + "Insts", "the table of instruction descriptors"},
      {Name + "InstrNameData", "the names of the instructions"},
      {Name + "InstrNameIndices", "the indices of the instruction names"},
      {"Init" + Name + "MCInstrInfo", "the initialiser of the instruction information"},
      {Name + "GenInstrInfo", "the class of the instruction information"},
      {Namespace, "the namespace '" + Namespace + "'"},
      {Name, "the namespace '" + Name + "'"},
  };
  for (const InstrDescriptorTables::ImplicitList& List : Tables.ImplicitLists)
    Written.emplace_back(List.Name, "a list of implicit registers");
  for (const auto& Info : Tables.OperandInfos)
    Written.emplace_back(Info.first, "a list of operand descriptions");
  // Of all records, only registers without a namespace are written beside these, as enumerators.
  const auto IsRegister = [this](const auto& Entry) {
    const Record* Def = Records.getDef(Entry.first);
    return Def && Def->isSubClassOf("Register");
  };
  if (std::ranges::none_of(Written, IsRegister))
    return;
  const CodeGenRegBank* Bank = getBankWritingIn(Target, Records, "");
  if (!Bank)
    return;
  NameScope Scope;
  for (const auto& [Table, What] : Written)
    if (!Scope.contains(Table))
      Scope.reserve(Table, What);
  declareRegisterNames(Target, *Bank, "", Scope);
}

void InstrInfoEmitter::checkEnums() const {
  if (Namespace.empty())
    PrintFatalError("No instructions defined!");
  checkNamespace();
  checkSchedClassNames(Target, SchedModels);
}

void InstrInfoEmitter::emitEnums(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_INSTRINFO_ENUM");
  OS << "namespace vorn {\n\n";
  OS << "namespace " << Namespace << " {\n  enum {\n";
  unsigned Opcode = 0;
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum())
    OS << "    " << Inst->TheDef->getName() << "\t= " << Opcode++ << ",\n";
  OS << "    INSTRUCTION_LIST_END = " << Opcode << "\n  };\n\n";

  OS << "namespace Sched {\n  enum {\n";
  for (unsigned I = 0; I != SchedModels.NumInstrSchedClasses; ++I)
    OS << "    " << SchedModels.getSchedClass(I).Name << "\t= " << I << ",\n";
  OS << "    SCHED_LIST_END = " << SchedModels.NumInstrSchedClasses << "\n  };\n"
     << "} // end Sched namespace\n"
     << "} // end " << Namespace << " namespace\n"
     << "} // end vorn namespace\n";
}

void InstrInfoEmitter::emitClassDeclaration(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_INSTRINFO_HEADER");
  OS << fillIn(ClassDeclaration, {{"Target", Target.getName()}});
}

void InstrInfoEmitter::emitClassConstructor(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_INSTRINFO_CTOR_DTOR");
  OS << fillIn(ClassConstructor, {{"Target", Target.getName()}, {"InitCall", getInitCall()}});
}

/// The call that hands the descriptor and name tables to the consumer.
std::string InstrInfoEmitter::getInitCall() const {
  const std::string& Name = Target.getName();
  return "InitMCInstrInfo(" + Name + "Insts, " + Name + "InstrNameIndices, " + Name +
         "InstrNameData, " + utostr(Target.getInstrsByEnum().size()) + ")";
}

void EmitInstrInfo(RecordKeeper& Records, raw_ostream& OS) { InstrInfoEmitter(Records).run(OS); }

} // namespace vorn
