// The section GET_INSTRINFO_MC_DESC: a descriptor for each instruction, the lists that descriptors
// share, and the instructions' names.

#include "Tables/InstrInfoEmitter.h"

#include "EmitterSupport.h"
#include "SequenceToOffsetTable.h"
#include "Target/CodeGenSchedule.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey RegClassKind("RegClassKind");
const FieldKey Size("Size");
const FieldKey TSFlags("TSFlags");
} // namespace Fields

using InstructionList = std::vector<const CodeGenInstruction*>;
using RegisterList = std::vector<const Record*>;

constexpr StringRef Initializer = R"(static inline void Init@Target@MCInstrInfo(MCInstrInfo *II) {
  II->@InitCall@;
}

} // end vorn namespace
)";

/// The distinct lists of implicitly used and defined registers, numbered from 1.
class ImplicitLists {
public:
  /// Writes the list unless it is empty or has been written.
  void emit(const RegisterList& Regs, raw_ostream& OS) {
    if (Regs.empty() || !Numbers.try_emplace(Regs, Numbers.size() + 1).second)
      return;
    OS << "static const MCPhysReg " << getName(Regs) << "[] = { ";
    for (const Record* Reg : Regs)
      OS << getQualifiedName(Reg) << ", ";
    OS << "0 };\n";
  }

  std::string getName(const RegisterList& Regs) const {
    return Regs.empty() ? "nullptr" : "ImplicitList" + utostr(Numbers.at(Regs));
  }

private:
  std::map<RegisterList, unsigned> Numbers;
};

std::string spellRegClassField(const Record* R) {
  if (R->isSubClassOf("RegisterClass"))
    return getQualifiedName(R) + "RegClassID";
  if (R->isSubClassOf("PointerLikeRegClass"))
    return utostr(R->getValueAsInt(Fields::RegClassKind));
  return "-1";
}

std::string getConstraintField(CGIOperandList::ConstraintInfo Constraint) {
  if (Constraint.isTied())
    return "((" + utostr(Constraint.getTiedOperand()) + " << 16) | (1 << MCOI::TIED_TO))";
  return Constraint.isEarlyClobber() ? "(1 << MCOI::EARLY_CLOBBER)" : "0";
}

/// The register class fields of operand types, which many instructions share.
class RegClassFields {
public:
  const std::string& get(const Record* R) {
    if (const auto Known = Fields.find(R); Known != Fields.end())
      return Known->second;
    return Fields.try_emplace(R, spellRegClassField(R)).first->second;
  }

private:
  DenseMap<const Record*, std::string> Fields;
};

/// The initializer of the `MCOperandInfo` of one machine operand.
std::string describeMachineOperand(const CGIOperandList::OperandInfo& Op, unsigned SubIndex,
                                   RegClassFields& RegClasses) {
  const bool HasParts = Op.getNumSubOperands() != 0;
  const Record* R =
      stripRegisterOperand(HasParts ? Op.getSubOperandRecord(SubIndex) : Op.OperandRec);

  std::string Flags = "0";
  if (R->isSubClassOf("PointerLikeRegClass"))
    Flags += "|(1<<MCOI::LookupPtrRegClass)";
  if (Op.OperandRec->isSubClassOf("PredicateOp"))
    Flags += "|(1<<MCOI::Predicate)";
  if (Op.OperandRec->isSubClassOf("OptionalDefOperand"))
    Flags += "|(1<<MCOI::OptionalDef)";
  return "{ " + RegClasses.get(R) + ", " + Flags + ", " + Op.OperandType + ", " +
         getConstraintField(Op.Constraints[SubIndex]) + " }, ";
}

/// The elements of the instruction's array of `MCOperandInfo`.
std::string GetOperandInfo(const CodeGenInstruction& Inst, RegClassFields& RegClasses) {
  std::string Entries;
  for (const CGIOperandList::OperandInfo& Op : Inst.Operands)
    for (unsigned I = 0; I != Op.MINumOperands; ++I)
      Entries += describeMachineOperand(Op, I, RegClasses);
  return Entries;
}

/// Writes each distinct array of operand descriptions, and returns for each instruction the
/// expression that refers to its own.
std::vector<std::string> emitOperandInfos(const InstructionList& Instructions, raw_ostream& OS) {
  std::unordered_map<std::string, std::string> NameByEntries = {{"", "nullptr"}};
  std::vector<std::string> Names;
  RegClassFields RegClasses;
  for (const CodeGenInstruction* Inst : Instructions) {
    auto& [Entries, Name] = *NameByEntries.try_emplace(GetOperandInfo(*Inst, RegClasses)).first;
    if (Name.empty()) {
      // The empty array counts as the first, so the numbers start at 2.
      Name = "OperandInfo" + utostr(NameByEntries.size());
      OS << "static const MCOperandInfo " << Name << "[] = { " << Entries << "};\n";
    }
    Names.push_back(Name);
  }
  return Names;
}

void emitProperties(const CodeGenInstruction& Inst, raw_ostream& OS) {
  const std::pair<const char*, bool> Properties[] = {
      {"Pseudo", Inst.isPseudo},
      {"Return", Inst.isReturn},
      {"Branch", Inst.isBranch},
      {"IndirectBranch", Inst.isIndirectBranch},
      {"Compare", Inst.isCompare},
      {"MoveImm", Inst.isMoveImm},
      {"Bitcast", Inst.isBitcast},
      {"Select", Inst.isSelect},
      {"Barrier", Inst.isBarrier},
      {"DelaySlot", Inst.hasDelaySlot},
      {"Call", Inst.isCall},
      {"FoldableAsLoad", Inst.canFoldAsLoad},
      {"MayLoad", Inst.mayLoad},
      {"MayStore", Inst.mayStore},
      {"Predicable", Inst.isPredicable},
      {"ConvertibleTo3Addr", Inst.isConvertibleToThreeAddress},
      {"Commutable", Inst.isCommutable},
      {"Terminator", Inst.isTerminator},
      {"Rematerializable", Inst.isReMaterializable},
      {"NotDuplicable", Inst.isNotDuplicable},
      {"HasOptionalDef", Inst.Operands.hasOptionalDef},
      {"UsesCustomInserter", Inst.usesCustomInserter},
      {"HasPostISelHook", Inst.hasPostISelHook},
      {"Variadic", Inst.Operands.isVariadic},
      {"UnmodeledSideEffects", Inst.hasSideEffects},
      {"CheapAsAMove", Inst.isAsCheapAsAMove},
      {"ExtraSrcRegAllocReq", Inst.hasExtraSrcRegAllocReq},
      {"ExtraDefRegAllocReq", Inst.hasExtraDefRegAllocReq},
      {"RegSequence", Inst.isRegSequence},
      {"ExtractSubreg", Inst.isExtractSubreg},
      {"InsertSubreg", Inst.isInsertSubreg},
      {"Convergent", Inst.isConvergent},
  };
  OS << '0';
  for (const auto& [Name, IsSet] : Properties)
    if (IsSet)
      OS << "|(1ULL<<MCID::" << Name << ')';
}

uint64_t getTargetFlags(const Record* Def) {
  const BitsInit* Bits = Def->getValueAsBitsInit(Fields::TSFlags);
  uint64_t Flags = 0;
  for (unsigned I = 0; I != Bits->getNumBits(); ++I) {
    const auto* Bit = dyn_cast<BitInit>(Bits->getBit(I));
    if (!Bit)
      PrintFatalError("Invalid TSFlags bit in " + Def->getName());
    if (!Bit->getValue())
      continue;
    if (I >= 64)
      PrintFatalError(Def, "TSFlags of '" + Def->getName() + "' do not fit in 64 bits");
    Flags |= uint64_t{1} << I;
  }
  return Flags;
}

/// The feature that deprecates the instruction, and the function that decides whether it is.
std::string getDeprecationFields(const CodeGenInstruction& Inst, const std::string& Namespace) {
  if (Inst.HasComplexDeprecation) {
    const std::string Function = "get" + Inst.DeprecatedReason + "DeprecationInfo";
    checkCppIdentifier(Function, Inst.TheDef, "deprecation function");
    return "-1 ,&" + Function;
  }
  if (!Inst.DeprecatedReason.empty()) {
    checkCppIdentifier(Inst.DeprecatedReason, Inst.TheDef, "deprecating feature");
    return Namespace + "::" + Inst.DeprecatedReason + " ,nullptr";
  }
  return "-1 ,nullptr";
}

void emitNameTables(const CodeGenTarget& Target, raw_ostream& OS) {
  constexpr unsigned IndicesPerLine = 8;
  const InstructionList& Instructions = Target.getInstrsByEnum();
  SequenceToOffsetTable<StringRef, std::less<char>> Names;
  for (const CodeGenInstruction* Inst : Instructions)
    Names.add(Inst->TheDef->getName());
  Names.layout();
  std::vector<unsigned> Offsets;
  for (const CodeGenInstruction* Inst : Instructions)
    Offsets.push_back(Names.get(Inst->TheDef->getName()));

  OS << "extern const char " << Target.getName() << "InstrNameData[] = {\n";
  Names.emit(OS, printChar);
  OS << "};\n\n";

  OS << "extern const unsigned " << Target.getName() << "InstrNameIndices[] = {";
  emitWrappedNumbers(Offsets, IndicesPerLine, "U", OS);
  OS << "\n};\n\n";
}

} // namespace

void InstrInfoEmitter::emitDescriptors(raw_ostream& OS) const {
  const InstructionList& Instructions = Target.getInstrsByEnum();
  const GuardedSection Section(OS, "GET_INSTRINFO_MC_DESC");
  OS << "namespace vorn {\n\n";

  ImplicitLists Implicit;
  for (const CodeGenInstruction* Inst : Instructions) {
    Implicit.emit(Inst->ImplicitUseRegs, OS);
    Implicit.emit(Inst->ImplicitDefRegs, OS);
  }
  OS << '\n';
  const std::vector<std::string> OperandInfos = emitOperandInfos(Instructions, OS);

  OS << "\nextern const MCInstrDesc " << Target.getName() << "Insts[] = {\n";
  for (size_t Opcode = 0; Opcode != Instructions.size(); ++Opcode) {
    const CodeGenInstruction& Inst = *Instructions[Opcode];
    OS << "  { " << Opcode << ",\t" << Inst.Operands.getNumFlatOperands() << ",\t"
       << Inst.Operands.NumDefs << ",\t" << Inst.TheDef->getValueAsInt(Fields::Size) << ",\t"
       << SchedModels.getSchedClassIdx(Inst) << ",\t";
    emitProperties(Inst, OS);
    const uint64_t TargetFlags = getTargetFlags(Inst.TheDef);
    OS << ", 0x" << Twine::hex(TargetFlags) << "ULL, " << Implicit.getName(Inst.ImplicitUseRegs)
       << ", " << Implicit.getName(Inst.ImplicitDefRegs) << ", " << OperandInfos[Opcode] << ", "
       << getDeprecationFields(Inst, Namespace) << " },  // Inst #" << Opcode << " = "
       << Inst.TheDef->getName() << '\n';
  }
  OS << "};\n\n";

  emitNameTables(Target, OS);
  OS << fillIn(Initializer, {{"Target", Target.getName()}, {"InitCall", getInitCall()}});
}

} // namespace vorn
