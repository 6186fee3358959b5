// The section GET_INSTRINFO_MC_DESC: a descriptor for each instruction, the lists that descriptors
// share, and the instructions' names.

#include "Tables/InstrInfoEmitter.h"

#include "EmitterSupport.h"
#include "SequenceToOffsetTable.h"
#include "Target/CodeGenSchedule.h"
#include "Target/RepeatedField.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here.
const FieldKey RegClassKind("RegClassKind");
const RepeatedField Size("Size");
const RepeatedField TSFlags("TSFlags");
} // namespace Fields

using InstructionList = std::vector<const CodeGenInstruction*>;
using RegisterList = std::vector<const Record*>;

constexpr StringRef Initializer = R"(static inline void Init@Target@MCInstrInfo(MCInstrInfo *II) {
  II->@InitCall@;
}

} // end vorn namespace
)";

/// Numbers the distinct lists of implicitly used and defined registers from 1, and spells each
/// once, in the order they are first named.
class ImplicitListNames {
public:
  explicit ImplicitListNames(std::vector<InstrDescriptorTables::ImplicitList>& Lists)
      : Lists(Lists) {}

  /// The name the list is declared under, or "nullptr" if it is empty.
  std::string get(const RegisterList& Regs) {
    if (Regs.empty())
      return "nullptr";
    const auto [Known, IsNew] = Numbers.try_emplace(Regs, Numbers.size() + 1);
    std::string Name = "ImplicitList" + utostr(Known->second);
    if (IsNew) {
      std::vector<std::string> Spelled;
      for (const Record* Reg : Regs)
        Spelled.push_back(getQualifiedName(Reg));
      Lists.push_back({Name, std::move(Spelled)});
    }
    return Name;
  }

private:
  std::vector<InstrDescriptorTables::ImplicitList>& Lists;
  std::map<RegisterList, unsigned> Numbers;
};

std::string spellRegClassField(const Record* R) {
  if (R->isSubClassOf("RegisterClass"))
    return getQualifiedName(R) + "RegClassID";
  if (R->isSubClassOf("PointerLikeRegClass"))
    return utostr(R->getValueAsInt(Fields::RegClassKind));
  return "-1";
}

void appendConstraintField(CGIOperandList::ConstraintInfo Constraint, std::string& Text) {
  if (Constraint.isTied())
    Text.append("((")
        .append(utostr(Constraint.getTiedOperand()))
        .append(" << 16) | (1 << MCOI::TIED_TO))");
  else
    Text.append(Constraint.isEarlyClobber() ? "(1 << MCOI::EARLY_CLOBBER)" : "0");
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

/// The initializers of the `MCOperandInfo` of an operand's machine operands, up to the constraint,
/// which is the instruction's own. They follow from the operand's record, which many instructions
/// share, so each record's are made once.
class OperandTexts {
public:
  const std::vector<std::string>& get(const CGIOperandList::OperandInfo& Op) {
    std::vector<std::string>& Texts = Known[Op.OperandRec];
    if (Texts.empty())
      for (unsigned I = 0; I != Op.MINumOperands; ++I)
        Texts.push_back(describe(Op, I));
    return Texts;
  }

private:
  std::string describe(const CGIOperandList::OperandInfo& Op, unsigned SubIndex) {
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
    return "{ " + RegClasses.get(R) + ", " + Flags + ", " + Op.OperandType.str() + ", ";
  }

  DenseMap<const Record*, std::vector<std::string>> Known;
  RegClassFields RegClasses;
};

/// The elements of the instruction's array of `MCOperandInfo`.
std::string GetOperandInfo(const CodeGenInstruction& Inst, OperandTexts& Texts) {
  std::string Entries;
  for (const CGIOperandList::OperandInfo& Op : Inst.Operands) {
    const std::vector<std::string>& Described = Texts.get(Op);
    for (unsigned I = 0; I != Op.MINumOperands; ++I) {
      Entries += Described[I];
      appendConstraintField(Op.Constraints[I], Entries);
      Entries += " }, ";
    }
  }
  return Entries;
}

/// Gathers each distinct array of operand descriptions, and returns for each instruction the
/// expression that refers to its own.
std::vector<std::string> collectOperandInfos(
    const InstructionList& Instructions,
    std::vector<std::pair<std::string, std::string>>& Declared) {
  std::unordered_map<std::string, std::string> NameByEntries = {{"", "nullptr"}};
  std::vector<std::string> Names;
  OperandTexts Texts;
  for (const CodeGenInstruction* Inst : Instructions) {
    auto& [Entries, Name] = *NameByEntries.try_emplace(GetOperandInfo(*Inst, Texts)).first;
    if (Name.empty()) {
      // The empty array counts as the first, so the numbers start at 2.
      Name = "OperandInfo" + utostr(NameByEntries.size());
      Declared.emplace_back(Name, Entries);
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

uint64_t readTargetFlags(const BitsInit* Bits, const Record* Def) {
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

/// The target flags of instructions as numbers. Equal bits are one value, which most instructions
/// share with others, so each value is read once.
class TargetFlags {
public:
  uint64_t get(const Record* Def) {
    const BitsInit* Bits = Fields::TSFlags.getBits(Def);
    const auto [Known, IsNew] = Numbers.try_emplace(Bits, 0);
    if (IsNew)
      Known->second = readTargetFlags(Bits, Def);
    return Known->second;
  }

private:
  DenseMap<const BitsInit*, uint64_t> Numbers;
};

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

/// The instructions' names as one array of characters, in which a name that ends another is not
/// stored again but points into it. Names are kept in the order of their reversed texts, so that a
/// name sorts right before those that end with it; that is the order of a `SequenceToOffsetTable`,
/// which finds the same table name by name at three times the cost.
class NameTable {
public:
  explicit NameTable(const InstructionList& Instructions) {
    for (const CodeGenInstruction* Inst : Instructions)
      Names.push_back(Inst->TheDef->getName());
    sortByReversedText();
    layOut();
  }

  /// The offset of each instruction's name, by opcode.
  const std::vector<unsigned>& getOffsets() const { return Offsets; }

  void emit(raw_ostream& OS) const {
    for (const auto& [Opcode, Offset] : Stored) {
      OS << "  /* " << Offset << " */ ";
      for (const char C : Names[Opcode]) {
        printChar(OS, C);
        OS << ", ";
      }
      OS << "0,\n";
    }
  }

private:
  void sortByReversedText() {
    // Characters compare as signed, as `std::less<char>` has them; turning the sign bit makes
    // the byte-wise comparison of the keys agree.
    std::vector<std::string> Keys;
    Keys.reserve(Names.size());
    for (const StringRef Name : Names) {
      std::string& Key = Keys.emplace_back(Name.rbegin(), Name.rend());
      for (char& C : Key)
        C = static_cast<char>(C ^ 0x80);
    }
    Order.resize(Names.size());
    std::iota(Order.begin(), Order.end(), 0u);
    std::ranges::sort(Order, [&](unsigned A, unsigned B) { return Keys[A] < Keys[B]; });
  }

  /// A name is stored unless it ends the next name in order, which then holds it.
  void layOut() {
    std::vector<bool> IsStored(Order.size());
    unsigned Entries = 0;
    for (size_t I = 0; I != Order.size(); ++I) {
      IsStored[I] = I + 1 == Order.size() || !Names[Order[I + 1]].ends_with(Names[Order[I]]);
      if (IsStored[I]) {
        Stored.emplace_back(Order[I], Entries);
        Entries += Names[Order[I]].size() + 1;
      }
    }
    Offsets.resize(Names.size());
    auto Holder = Stored.rbegin();
    for (size_t I = Order.size(); I-- != 0;) {
      if (IsStored[I] && I + 1 != Order.size())
        ++Holder;
      const StringRef HolderName = Names[Holder->first];
      Offsets[Order[I]] = Holder->second + (HolderName.size() - Names[Order[I]].size());
    }
  }

  std::vector<StringRef> Names; ///< By opcode.
  std::vector<unsigned> Order;  ///< The opcodes by the reversed texts of their names.
  std::vector<std::pair<unsigned, unsigned>> Stored; ///< Opcode and offset, in order.
  std::vector<unsigned> Offsets;
};

void emitNameTables(const CodeGenTarget& Target, raw_ostream& OS) {
  constexpr unsigned IndicesPerLine = 8;
  const NameTable Names(Target.getInstrsByEnum());

  OS << "extern const char " << Target.getName() << "InstrNameData[] = {\n";
  Names.emit(OS);
  OS << "};\n\n";

  OS << "extern const unsigned " << Target.getName() << "InstrNameIndices[] = {";
  emitWrappedNumbers(Names.getOffsets(), IndicesPerLine, "U", OS);
  OS << "\n};\n\n";
}

} // namespace

InstrDescriptorTables InstrInfoEmitter::buildDescriptors() const {
  // The order is that of the text, so that the first fault found is the first one printed.
  const InstructionList& Instructions = Target.getInstrsByEnum();
  InstrDescriptorTables Tables;
  std::vector<std::pair<std::string, std::string>> ImplicitNames;
  ImplicitListNames Implicit(Tables.ImplicitLists);
  for (const CodeGenInstruction* Inst : Instructions) {
    std::string Uses = Implicit.get(Inst->ImplicitUseRegs);
    ImplicitNames.emplace_back(std::move(Uses), Implicit.get(Inst->ImplicitDefRegs));
  }
  const std::vector<std::string> OperandInfos =
      collectOperandInfos(Instructions, Tables.OperandInfos);

  Tables.Descriptors.reserve(Instructions.size());
  TargetFlags Flags;
  for (size_t Opcode = 0; Opcode != Instructions.size(); ++Opcode) {
    const CodeGenInstruction& Inst = *Instructions[Opcode];
    InstrDescriptorTables::Descriptor& Desc = Tables.Descriptors.emplace_back();
    Desc.ImplicitUses = std::move(ImplicitNames[Opcode].first);
    Desc.ImplicitDefs = std::move(ImplicitNames[Opcode].second);
    Desc.OperandInfo = OperandInfos[Opcode];
    Desc.Size = Fields::Size.getInt(Inst.TheDef);
    Desc.SchedClass = SchedModels.getSchedClassIdx(Inst);
    Desc.TargetFlags = Flags.get(Inst.TheDef);
    Desc.Deprecation = getDeprecationFields(Inst, Namespace);
  }
  return Tables;
}

void InstrInfoEmitter::emitDescriptors(const InstrDescriptorTables& Tables, raw_ostream& OS) const {
  const InstructionList& Instructions = Target.getInstrsByEnum();
  const GuardedSection Section(OS, "GET_INSTRINFO_MC_DESC");
  OS << "namespace vorn {\n\n";

  for (const auto& [Name, Registers] : Tables.ImplicitLists) {
    OS << "static const MCPhysReg " << Name << "[] = { ";
    for (const std::string& Reg : Registers)
      OS << Reg << ", ";
    OS << "0 };\n";
  }
  OS << '\n';
  for (const auto& [Name, Entries] : Tables.OperandInfos)
    OS << "static const MCOperandInfo " << Name << "[] = { " << Entries << "};\n";

  OS << "\nextern const MCInstrDesc " << Target.getName() << "Insts[] = {\n";
  for (size_t Opcode = 0; Opcode != Instructions.size(); ++Opcode) {
    const CodeGenInstruction& Inst = *Instructions[Opcode];
    const InstrDescriptorTables::Descriptor& Desc = Tables.Descriptors[Opcode];
    OS << "  { " << Opcode << ",\t" << Inst.Operands.getNumFlatOperands() << ",\t"
       << Inst.Operands.NumDefs << ",\t" << Desc.Size << ",\t" << Desc.SchedClass << ",\t";
    emitProperties(Inst, OS);
    OS << ", 0x" << Twine::hex(Desc.TargetFlags) << "ULL, " << Desc.ImplicitUses << ", "
       << Desc.ImplicitDefs << ", " << Desc.OperandInfo << ", " << Desc.Deprecation
       << " },  // Inst #" << Opcode << " = " << Inst.TheDef->getName() << '\n';
  }
  OS << "};\n\n";

  emitNameTables(Target, OS);
  OS << fillIn(Initializer, {{"Target", Target.getName()}, {"InitCall", getInitCall()}});
}

} // namespace vorn
