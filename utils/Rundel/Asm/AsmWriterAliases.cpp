// Writes `printAliasInstr`, which prints an instruction as the first of its aliases that fits its
// operands. The alias is a string in which "$" and the bytes after it stand for an operand.

#include "Asm/AsmWriterEmitter.h"

#include "EmitterSupport.h"
#include "Target/CodeGenInstAlias.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Format.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

/// In the encoded string, the byte that announces an operand with a print method of its own.
constexpr unsigned CustomOperandMarker = 0xFF;

std::string getOperandCode(unsigned Index) { return "MI->getOperand(" + utostr(Index) + ")"; }

/// The generated code prints the first word as it stands. A tab ends it also when spelt as an
/// escape.
bool hasOperandInFirstWord(std::string AsmString) {
  UnescapeString(AsmString);
  return AsmString.find('$') < AsmString.find_first_of(" \t");
}

/// One alias, and the conditions under which it is printed.
class IAPrinter {
public:
  struct Slot {
    unsigned OpIdx;
    std::optional<unsigned> PrintMethodIdx; ///< None for `printOperand`.
  };

  explicit IAPrinter(const CodeGenInstAlias& Alias) : Alias(&Alias) {}

  std::vector<std::string> Conditions;

  /// Says where the operand of that name is printed from, replacing what was said before.
  void addOperand(StringRef Name, Slot Where);
  const Slot* findOperand(StringRef Name) const;

  void print(raw_ostream& OS) const;

private:
  void printEncodedString(raw_ostream& OS) const;
  void printEncodedOperand(StringRef& Rest, raw_ostream& OS) const;

  const CodeGenInstAlias* Alias;
  std::map<StringRef, Slot> OperandSlots;
};

void IAPrinter::addOperand(StringRef Name, Slot Where) {
  // Both are stored plus one, so that no byte is 0.
  if (Where.OpIdx + 1 >= CustomOperandMarker || Where.PrintMethodIdx.value_or(0) + 1 > UINT8_MAX)
    PrintFatalError(Alias->TheDef->getLoc(), "alias operand or print method number is too large");
  OperandSlots[Name] = Where;
}

const IAPrinter::Slot* IAPrinter::findOperand(StringRef Name) const {
  const auto Found = OperandSlots.find(Name);
  return Found == OperandSlots.end() ? nullptr : &Found->second;
}

void IAPrinter::print(raw_ostream& OS) const {
  OS << "    if (" << join(Conditions, " &&\n        ") << ") {\n"
     << "      // " << *Alias->Result << '\n'
     << "      AsmString = \"";
  printEncodedString(OS);
  OS << "\";\n      break;\n    }\n";
}

void IAPrinter::printEncodedString(raw_ostream& OS) const {
  // Escapes that the alias spells out pass through.
  bool IsEscaped = false;
  for (StringRef Rest = Alias->AsmString; !Rest.empty();) {
    const char C = Rest.front();
    Rest.remove_prefix(1);
    if (C == '\n')
      OS << (IsEscaped ? "\\\\n" : "\\n");
    else if (!IsEscaped && (C == '"' || (C == '\\' && Rest.empty())))
      OS << '\\' << C;
    else
      OS << C;
    if (C == '$')
      printEncodedOperand(Rest, OS);
    IsEscaped = C == '\\' && !IsEscaped;
  }
}

void IAPrinter::printEncodedOperand(StringRef& Rest, raw_ostream& OS) const {
  StringRef Name;
  if (Rest.starts_with('{'))
    std::tie(Name, Rest) = Rest.drop_front().split('}');
  else
    Name = takeIdentifier(Rest);
  const Slot* Where = findOperand(Name);
  if (!Where)
    PrintFatalError(Alias->TheDef->getLoc(),
                    "alias operand '$" + Name + "' is not an operand of the result");

  if (Where->PrintMethodIdx)
    OS << format("\\xFF\\x%02X\\x%02X", Where->OpIdx + 1, *Where->PrintMethodIdx + 1);
  else
    OS << format("\\x%02X", Where->OpIdx + 1);
  // A hexadecimal escape would run on into a digit.
  if (!Rest.empty() && std::isxdigit(static_cast<unsigned char>(Rest.front())))
    OS << "\"\"";
}

class AliasWriter {
public:
  AliasWriter(const CodeGenTarget& Target, const RecordKeeper& Records,
              const PrinterClass& Printer);

  void emit(raw_ostream& OS) const;

private:
  void collectAliases(const RecordKeeper& Records);
  size_t countBlanks(StringRef AsmString, const Record* Owner) const;
  std::optional<IAPrinter> makeCandidate(const CodeGenInstAlias& Alias);
  void addRecordOperand(IAPrinter& Candidate, StringRef Name, const Record* Type, unsigned OpIdx);
  std::optional<unsigned> getPrintMethodIndex(const Record* Type);
  unsigned getPredicateIndex(const Record* Type);

  void emitFunctionHead(raw_ostream& OS) const;
  void emitPrintAliasInstr(raw_ostream& OS) const;
  void emitPrintCustomAliasOperand(raw_ostream& OS) const;
  void emitValidatorHead(raw_ostream& OS) const;
  void emitValidator(raw_ostream& OS) const;

  const CodeGenTarget& Target;
  const PrinterClass& Printer;

  /// Both by the qualified name of the result instruction, in the order of trying.
  std::map<std::string, std::vector<std::pair<CodeGenInstAlias, int>>> Aliases;
  std::map<StringRef, std::vector<IAPrinter>> Cases;

  NumberedTexts PrintMethods;
  std::vector<const Record*> Predicates; ///< The operand types with a predicate, numbered from 1.
  DenseMap<const Record*, unsigned> PredicateIndices;
};

/// Of aliases with equal conditions none can be preferred, so all of them go.
void dropAmbiguous(std::vector<IAPrinter>& Candidates) {
  if (Candidates.size() < 2)
    return;
  std::map<std::vector<std::string>, unsigned> Counts;
  for (const IAPrinter& Candidate : Candidates)
    ++Counts[Candidate.Conditions];
  std::erase_if(Candidates, [&](const IAPrinter& Each) { return Counts[Each.Conditions] > 1; });
}

AliasWriter::AliasWriter(const CodeGenTarget& Target, const RecordKeeper& Records,
                         const PrinterClass& Printer)
    : Target(Target), Printer(Printer) {
  collectAliases(Records);
  for (const auto& [Opcode, Group] : Aliases) {
    std::vector<IAPrinter> Candidates;
    for (const auto& [Alias, Priority] : Group)
      if (std::optional<IAPrinter> Candidate = makeCandidate(Alias))
        Candidates.push_back(std::move(*Candidate));
    dropAmbiguous(Candidates);
    if (!Candidates.empty())
      Cases.emplace(Opcode, std::move(Candidates));
  }
}

void AliasWriter::collectAliases(const RecordKeeper& Records) {
  for (const Record* Def : Records.getAllDerivedDefinitions("InstAlias")) {
    const int Priority = static_cast<int>(Def->getValueAsInt("EmitPriority"));
    if (Priority < 1)
      continue;
    CodeGenInstAlias Alias(Def, Printer.Variant, Target);
    Aliases[getQualifiedName(Alias.ResultInst->TheDef)].emplace_back(std::move(Alias), Priority);
  }
  for (auto& [Opcode, Group] : Aliases)
    std::ranges::stable_sort(Group, std::greater(), &std::pair<CodeGenInstAlias, int>::second);
}

size_t AliasWriter::countBlanks(StringRef AsmString, const Record* Owner) const {
  return std::ranges::count_if(
      CodeGenInstruction::FlattenAsmStringVariants(AsmString, Printer.Variant, Owner),
      [](char C) { return C == ' ' || C == '\t'; });
}

std::optional<IAPrinter> AliasWriter::makeCandidate(const CodeGenInstAlias& Alias) {
  // An alias with more operands than its instruction would not be the shorter way to write it.
  const size_t MaxBlanks = countBlanks(Alias.ResultInst->AsmString, Alias.ResultInst->TheDef);
  if (countBlanks(Alias.AsmString, Alias.TheDef) > MaxBlanks)
    return std::nullopt;

  bool IsPrintable = !hasOperandInFirstWord(Alias.AsmString);
  IAPrinter Candidate(Alias);
  std::vector<std::string>& Conditions = Candidate.Conditions;
  unsigned OpIdx = 0;
  for (const CodeGenInstAlias::ResultOperand& Result : Alias.ResultOperands) {
    const std::string Op = getOperandCode(OpIdx);
    if (Result.isRecord()) {
      addRecordOperand(Candidate, Result.getName(), Result.getRecord(), OpIdx);
    } else if (Result.isImm()) {
      Conditions.push_back(Op + ".isImm()");
      Conditions.push_back(Op + ".getImm() == " + utostr(Result.getImm()) +
                           (Result.getImm() < 0 ? "ULL" : ""));
    } else if (const Record* Reg = Result.getRegister()) {
      Conditions.push_back(Op + ".getReg() == " + Target.getName() + "::" + Reg->getName());
    } else {
      IsPrintable = false;
    }
    OpIdx += Result.getMINumOperands();
  }
  Conditions.insert(Conditions.begin(), "MI->getNumOperands() == " + utostr(OpIdx));
  return IsPrintable ? std::optional(std::move(Candidate)) : std::nullopt;
}

void AliasWriter::addRecordOperand(IAPrinter& Candidate, StringRef Name, const Record* Type,
                                   unsigned OpIdx) {
  const IAPrinter::Slot Where{OpIdx, getPrintMethodIndex(Type)};
  if (Type->isSubClassOf("RegisterOperand"))
    Type = Type->getValueAsDef("RegClass");

  std::vector<std::string>& Conditions = Candidate.Conditions;
  const std::string Op = getOperandCode(OpIdx);
  const IAPrinter::Slot* Earlier = Candidate.findOperand(Name);
  if (Type->isSubClassOf("RegisterClass")) {
    Conditions.push_back(Op + ".isReg()");
    if (Earlier) {
      Conditions.push_back(Op + ".getReg() == " + getOperandCode(Earlier->OpIdx) + ".getReg()");
      return;
    }
    Candidate.addOperand(Name, Where);
    Conditions.push_back("MRI.getRegClass(" + Target.getName() + "::" + Type->getName() +
                         "RegClassID).contains(" + Op + ".getReg())");
    return;
  }

  // Operands without a name, and parts without one ("address."), are not thereby the same.
  if (Earlier && !Name.empty() && !Name.ends_with('.')) {
    const std::string Other = getOperandCode(Earlier->OpIdx);
    Conditions.insert(Conditions.end(), {Op + ".isImm()", Other + ".isImm()",
                                         Op + ".getImm() == " + Other + ".getImm()"});
  }
  Candidate.addOperand(Name, Where);
  if (const unsigned Predicate = getPredicateIndex(Type))
    Conditions.push_back(Printer.Name + "ValidateMCOperand(" + Op + ", STI, " + utostr(Predicate) +
                         ")");
}

std::optional<unsigned> AliasWriter::getPrintMethodIndex(const Record* Type) {
  if (!Type->isSubClassOf("RegisterOperand") && !Type->isSubClassOf("Operand"))
    return std::nullopt;
  const std::string& Method = Type->getValueAsString("PrintMethod");
  if (Method.empty() || Method == "printOperand")
    return std::nullopt;
  return PrintMethods.getIndex(Method);
}

/// 0 if the type has no predicate.
unsigned AliasWriter::getPredicateIndex(const Record* Type) {
  unsigned& Index = PredicateIndices[Type];
  if (Index == 0 && !isa<UnsetInit>(Type->getValueInit("MCOperandPredicate"))) {
    Predicates.push_back(Type);
    Index = Predicates.size();
  }
  return Index;
}

void AliasWriter::emit(raw_ostream& OS) const {
  OS << "\n#ifdef PRINT_ALIAS_INSTR\n#undef PRINT_ALIAS_INSTR\n\n";
  if (Cases.empty()) {
    emitFunctionHead(OS);
    OS << "  return false;\n}\n\n";
  } else {
    if (!Predicates.empty()) {
      emitValidatorHead(OS);
      OS << ";\n";
    }
    emitPrintAliasInstr(OS);
    emitPrintCustomAliasOperand(OS);
    if (!Predicates.empty())
      emitValidator(OS);
  }
  OS << "#endif // PRINT_ALIAS_INSTR\n";
}

void AliasWriter::emitFunctionHead(raw_ostream& OS) const {
  OS << "bool " << Printer.Name << "::printAliasInstr(const MCInst *MI, "
     << Printer.ifSubtarget("const MCSubtargetInfo &STI, ") << "raw_ostream &OS) {\n";
}

void AliasWriter::emitPrintAliasInstr(raw_ostream& OS) const {
  emitFunctionHead(OS);
  OS << R"(  const char *AsmString;
  switch (MI->getOpcode()) {
  default: return false;
)";
  for (const auto& [Opcode, Candidates] : Cases) {
    OS << "  case " << Opcode << ":\n";
    for (const IAPrinter& Candidate : Candidates)
      Candidate.print(OS);
    OS << "    return false;\n";
  }
  const StringRef STI = Printer.ifSubtarget("STI, ");
  OS << R"(  }

  unsigned I = 0;
  while (AsmString[I] != ' ' && AsmString[I] != ')"
     << '\t' << R"(' &&
         AsmString[I] != '\0')
    ++I;
  OS << '\t' << StringRef(AsmString, I);
  if (AsmString[I] != '\0') {
    OS << '\t';
    do {
      if (AsmString[I] == '$') {
        ++I;
        if (AsmString[I] == (char)0xff) {
          ++I;
          int OpIdx = AsmString[I++] - 1;
          int PrintMethodIdx = AsmString[I++] - 1;
          printCustomAliasOperand(MI, OpIdx, PrintMethodIdx, )"
     << STI << R"(OS);
        } else
          printOperand(MI, unsigned(AsmString[I++]) - 1, )"
     << STI << R"(OS);
      } else {
        OS << AsmString[I++];
      }
    } while (AsmString[I] != '\0');
  }

  return true;
}

)";
}

void AliasWriter::emitPrintCustomAliasOperand(raw_ostream& OS) const {
  OS << "void " << Printer.Name << R"(::printCustomAliasOperand(
         const MCInst *MI, unsigned OpIdx,
         unsigned PrintMethodIdx,
)" << Printer.ifSubtarget("         const MCSubtargetInfo &STI,\n")
     << "         raw_ostream &OS) {\n";
  const ArrayRef<StringRef> Methods = PrintMethods.getTexts();
  if (Methods.empty()) {
    OS << "  vorn_unreachable(\"Unknown PrintMethod kind\");\n}\n\n";
    return;
  }
  OS << R"(  switch (PrintMethodIdx) {
  default:
    vorn_unreachable("Unknown PrintMethod kind");
    break;
)";
  for (size_t Index = 0; Index != Methods.size(); ++Index)
    OS << "  case " << Index << ":\n"
       << "    " << Methods[Index] << "(MI, OpIdx, " << Printer.ifSubtarget("STI, ") << "OS);\n"
       << "    break;\n";
  OS << "  }\n}\n\n";
}

void AliasWriter::emitValidatorHead(raw_ostream& OS) const {
  OS << "static bool " << Printer.Name << R"(ValidateMCOperand(const MCOperand &MCOp,
                  const MCSubtargetInfo &STI,
                  unsigned PredicateIndex))";
}

void AliasWriter::emitValidator(raw_ostream& OS) const {
  emitValidatorHead(OS);
  OS << R"( {
  switch (PredicateIndex) {
  default:
    vorn_unreachable("Unknown MCOperandPredicate kind");
    break;
)";
  for (size_t Index = 0; Index != Predicates.size(); ++Index) {
    const auto* Code = dyn_cast<StringInit>(Predicates[Index]->getValueInit("MCOperandPredicate"));
    if (!Code)
      PrintFatalError(Predicates[Index]->getLoc(), "MCOperandPredicate must be a string");
    OS << "  case " << Index + 1 << ": {\n" << Code->getValue() << "\n    }\n";
  }
  OS << "  }\n}\n\n";
}

} // namespace

void EmitPrintAliasInstruction(const CodeGenTarget& Target, const RecordKeeper& Records,
                               const PrinterClass& Printer, raw_ostream& OS) {
  AliasWriter(Target, Records, Printer).emit(OS);
}

} // namespace vorn
