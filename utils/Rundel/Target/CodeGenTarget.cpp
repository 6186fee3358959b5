// Finds the target record and builds the parts of the target model on demand.

#include "Target/CodeGenTarget.h"

#include "Target/CodeGenRegisters.h"
#include "Target/CodeGenSchedule.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/CommandLine.h"

#include <algorithm>

namespace vorn {

namespace {
namespace Fields {
/// The fields that the target model reads, looked up by their interned names.
const FieldKey AssemblyParserVariants("AssemblyParserVariants");
const FieldKey Inst("Inst");
const FieldKey InstructionSet("InstructionSet");
const FieldKey Namespace("Namespace");
const FieldKey guessInstructionProperties("guessInstructionProperties");
const FieldKey isLittleEndianEncoding("isLittleEndianEncoding");
const FieldKey isPseudo("isPseudo");
} // namespace Fields
} // namespace

namespace {

cl::opt<unsigned> AsmParserNum("asmparsernum", cl::init(0),
                               cl::desc("Make -gen-asm-parser emit assembly parser #N"));

cl::opt<unsigned> AsmWriterNum("asmwriternum", cl::init(0),
                               cl::desc("Make -gen-asm-writer emit assembly writer #N"));

/// The target-independent instructions, by opcode.
constexpr StringRef FixedInstrs[] = {
    "PHI",          "INLINEASM",     "CFI_INSTRUCTION",  "EH_LABEL",
    "GC_LABEL",     "KILL",          "EXTRACT_SUBREG",   "INSERT_SUBREG",
    "IMPLICIT_DEF", "SUBREG_TO_REG", "COPY_TO_REGCLASS", "DBG_VALUE",
    "REG_SEQUENCE", "COPY",          "BUNDLE",           "LIFETIME_START",
    "LIFETIME_END", "STACKMAP",      "PATCHPOINT",       "LOAD_STACK_GUARD",
    "STATEPOINT",   "LOCAL_ESCAPE",  "FAULTING_LOAD_OP", "PATCHABLE_OP",
    "G_ADD",        "G_BR",
};

/// A description with fewer is reported as having no instructions, not as lacking a fixed one.
constexpr size_t MinInstructions = 3;

// Runs in the constructor's initializer list, so a description with no target or several stops the
// program before any part of the model is built.
const Record* findTargetRecord(const RecordKeeper& Records) {
  const std::vector<Record*>& Targets = Records.getAllDerivedDefinitions("Target");
  if (Targets.empty())
    PrintFatalError("ERROR: No 'Target' subclasses defined!");
  if (Targets.size() > 1)
    PrintFatalError("ERROR: Multiple subclasses of Target defined!");
  return Targets.front();
}

/// Adds the types of a class to a list that is ascending and without duplicates.
void addTypesOf(const CodeGenRegisterClass& RC, std::vector<MVT::SimpleValueType>& Types) {
  for (const MVT::SimpleValueType VT : RC.VTs) {
    // The first type not below VT marks both the duplicate and the place to insert. With types
    // numbered 3 and 7 in the list, 5 finds 7 and goes before it, while 7 finds itself and is
    // skipped.
    const auto Place = std::ranges::lower_bound(Types, VT);
    if (Place == Types.end() || *Place != VT)
      Types.insert(Place, VT);
  }
}

} // namespace

std::string getQualifiedName(const Record* R) {
  return qualify(R->getValueAsStringIfPresent(Fields::Namespace), R->getName());
}

CodeGenTarget::CodeGenTarget(RecordKeeper& Records, InstructionNames Names)
    : Records(Records), TargetRec(findTargetRecord(Records)), Names(Names) {}

// Defined here and not in the header, where `CodeGenRegBank` and `CodeGenSchedModels` are only
// declared: the `unique_ptr` members need the complete types to delete them.
CodeGenTarget::~CodeGenTarget() = default;

const std::string& CodeGenTarget::getName() const { return TargetRec->getName(); }

const Record* CodeGenTarget::getInstructionSet() const {
  return TargetRec->getValueAsDef(Fields::InstructionSet);
}

// `Index` counts from zero, so a list of two accepts 0 and 1. An empty list fails even for the
// options' default of 0, which makes a missing parser or writer a fatal error.
const Record* CodeGenTarget::getListElement(StringRef Field, unsigned Index, StringRef What) const {
  const std::vector<Record*> Elements = TargetRec->getValueAsListOfDefs(Field);
  if (Index >= Elements.size())
    PrintFatalError("Target does not have an " + What + " #" + Twine(Index) + "!");
  return Elements[Index];
}

const Record* CodeGenTarget::getAsmParser() const {
  return getListElement("AssemblyParsers", AsmParserNum, "AsmParser");
}

const Record* CodeGenTarget::getAsmParserVariant(unsigned Index) const {
  return getListElement("AssemblyParserVariants", Index, "AsmParserVariant");
}

unsigned CodeGenTarget::getAsmParserVariantCount() const {
  return TargetRec->getValueAsListOfDefs(Fields::AssemblyParserVariants).size();
}

const Record* CodeGenTarget::getAsmWriter() const {
  return getListElement("AssemblyWriters", AsmWriterNum, "AsmWriter");
}

bool CodeGenTarget::guessInstructionProperties() const {
  return getInstructionSet()->getValueAsBit(Fields::guessInstructionProperties);
}

// Fills `InstructionsByName`, which owns the instructions, and `InstructionsByID`, which points
// into it. Callers run it only while the latter is empty; a second run would append every
// instruction again and could move those already handed out.
void CodeGenTarget::ReadInstructions() const {
  const std::vector<Record*>& Defs = Records.getAllDerivedDefinitions("Instruction");
  if (Defs.size() < MinInstructions)
    PrintFatalError("No 'Instruction' subclasses defined!");

  // With all the room reserved, the instructions never move.
  InstructionsByName.reserve(Defs.size());
  CGIOperandList::RecordDescriptions KnownOperands;
  for (const Record* Def : Defs) {
    if (Names == InstructionNames::Spelled)
      checkCppIdentifier(Def->getName(), Def, "instruction");
    InstructionsByID[Def] = &InstructionsByName.emplace_back(Def, &KnownOperands);
  }
}

CodeGenInstruction* CodeGenTarget::findInstruction(const Record* R) const {
  // Null arises in two ways: the record has no slot yet, or its slot still holds the null pointer
  // it started with because the record is no instruction.
  CodeGenInstruction* const* Slot = InstructionsByID.find(R);
  return Slot ? *Slot : nullptr;
}

CodeGenInstruction& CodeGenTarget::getInstruction(const Record* InstRec) const {
  // One written slot makes the table non-empty, and `ReadInstructions` writes at least
  // `MinInstructions` of them or stops, so the load happens once.
  if (InstructionsByID.empty())
    ReadInstructions();
  CodeGenInstruction* Inst = findInstruction(InstRec);
  if (!Inst)
    PrintFatalError(InstRec, "'" + InstRec->getName() + "' is not an instruction");
  return *Inst;
}

// Numbers the instructions by their position in `InstrsByEnum`. The 26 entries of `FixedInstrs`
// take 0 to 25 in array order, for instance `PHI` 0 and `COPY` 13, so the first of the target's
// own gets 26. Reordering or extending that array renumbers what follows.
void CodeGenTarget::ComputeInstrsByEnum() const {
  if (InstructionsByID.empty())
    ReadInstructions();
  InstrsByEnum.reserve(InstructionsByName.size());

  for (const StringRef Name : FixedInstrs) {
    const Record* Def = Records.getDef(Name);
    // Uses `findInstruction` and not `getInstruction`, so that a name with no record and a name
    // whose record is no instruction both end in the error below.
    const CodeGenInstruction* Inst = Def ? findInstruction(Def) : nullptr;
    if (!Inst)
      PrintFatalError("Could not find '" + Name + "' instruction!");
    if (!Inst->isTargetIndependent())
      PrintFatalError(Def, "Instruction '" + Name + "' must be in the namespace 'TargetOpcode'");
    InstrsByEnum.push_back(Inst);
  }

  // The fixed instructions turn up here again and are passed over, as the first loop has added
  // them. Any other in their namespace is an error, so the namespace and `FixedInstrs` must hold
  // the same names.
  for (const CodeGenInstruction& Inst : InstructionsByName) {
    const StringRef Name = Inst.TheDef->getName();
    if (!Inst.isTargetIndependent())
      InstrsByEnum.push_back(&Inst);
    else if (std::ranges::count(FixedInstrs, Name) == 0)
      PrintFatalError(Inst.TheDef,
                      "Instruction '" + Name + "' must not be in the namespace 'TargetOpcode'");
  }
}

const std::vector<const CodeGenInstruction*>& CodeGenTarget::getInstrsByEnum() const {
  if (InstrsByEnum.empty())
    ComputeInstrsByEnum();
  return InstrsByEnum;
}

std::string CodeGenTarget::getInstNamespace() const {
  // The fixed instructions come first in this order, so the search passes them before it meets one
  // of the target's own.
  for (const CodeGenInstruction* Inst : getInstrsByEnum())
    if (!Inst->isTargetIndependent())
      return Inst->Namespace;
  return "";
}

// Changes the records themselves, not a copy: bits b0 b1 b2 b3 become b3 b2 b1 b0. A second call
// would turn them back, and anything that read the field earlier keeps the old order.
void CodeGenTarget::reverseBitsForLittleEndianEncoding() {
  if (!getInstructionSet()->getValueAsBit(Fields::isLittleEndianEncoding))
    return;

  std::vector<const Init*> Reversed;
  for (Record* R : Records.getAllDerivedDefinitions("Instruction")) {
    if (R->getValueAsString(Fields::Namespace) == CodeGenInstruction::TargetIndependentNamespace ||
        R->getValueAsBit(Fields::isPseudo))
      continue;
    const ArrayRef<const Init*> Bits = R->getValueAsBitsInit(Fields::Inst)->getBits();
    Reversed.assign(Bits.rbegin(), Bits.rend());
    R->getValue("Inst")->setValue(BitsInit::get(Reversed));
  }
}

CodeGenRegBank& CodeGenTarget::getRegBank() const {
  if (!RegBank)
    RegBank = std::make_unique<CodeGenRegBank>(Records);
  return *RegBank;
}

void CodeGenTarget::ReadRegAltNameIndices() const {
  const std::vector<Record*> Defs = getSortedDefs(Records, "RegAltNameIndex");
  AltNameIndices.assign(Defs.begin(), Defs.end());
}

const std::vector<const Record*>& CodeGenTarget::getAltNameIndices() const {
  if (AltNameIndices.empty())
    ReadRegAltNameIndices();
  return AltNameIndices;
}

const CodeGenRegister* CodeGenTarget::getRegisterByName(StringRef Name) const {
  return getRegBank().getRegisterByName(Name);
}

void CodeGenTarget::computeRegisterVTs() const {
  const CodeGenRegBank& Bank = getRegBank();
  // The extra slot keeps a register whose number equals the register count in range: three
  // registers give slots 0 to 3. It also leaves the table non-empty when there are no registers,
  // so it counts as computed.
  RegisterVTs.resize(Bank.getRegisters().size() + 1);
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses())
    for (const CodeGenRegister* Member : RC.Members)
      addTypesOf(RC, RegisterVTs[Member->EnumValue]);
}

const std::vector<MVT::SimpleValueType>& CodeGenTarget::getRegisterVTs(const Record* Reg) const {
  if (RegisterVTs.empty())
    computeRegisterVTs();
  return RegisterVTs[getRegBank().getReg(Reg)->EnumValue];
}

std::optional<MVT::SimpleValueType> CodeGenTarget::getRegisterValueType(const Record* Reg) const {
  // The empty entry goes in first and doubles as the remembered answer for a register whose
  // classes disagree. `Entry` is written after the loop, so nothing in between may insert into
  // this map, which could move its entries.
  const auto [Entry, IsNew] = RegisterValueTypes.insert({Reg, std::nullopt});
  if (!IsNew)
    return Entry->second;

  const CodeGenRegister* Member = getRegBank().getReg(Reg);
  std::optional<MVT::SimpleValueType> Type;
  for (const CodeGenRegisterClass& RC : getRegBank().getRegClasses()) {
    if (!RC.contains(Member))
      continue;
    // Only the first type of each class counts: classes starting with i32 and i32 agree, whereas
    // i32 and f32 end the search with no type.
    if (Type && Type != RC.VTs.front())
      return std::nullopt;
    Type = RC.VTs.front();
  }
  // `Type` is still unset here only if no class holds the register; `MVT::Other` keeps that case
  // apart from disagreement.
  return Entry->second = Type.value_or(MVT::Other);
}

void CodeGenTarget::ReadLegalValueTypes() const {
  for (const CodeGenRegisterClass& RC : getRegBank().getRegClasses())
    addTypesOf(RC, LegalValueTypes);
}

ArrayRef<MVT::SimpleValueType> CodeGenTarget::getLegalTypes() const {
  if (LegalValueTypes.empty())
    ReadLegalValueTypes();
  return LegalValueTypes;
}

CodeGenSchedModels& CodeGenTarget::getSchedModels() const {
  // `SchedModels` stays null until the constructor returns, so that constructor may use other
  // parts of this target but must not call `getSchedModels`, which would start building again.
  if (!SchedModels)
    SchedModels = std::make_unique<CodeGenSchedModels>(Records, *this);
  return *SchedModels;
}

} // namespace vorn
