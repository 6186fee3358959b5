// Writes `printAliasInstr`, which prints an instruction as the first of its aliases that fits its
// operands.

#include "Asm/AsmWriterAliases.h"

#include "Asm/MethodName.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace vorn {
namespace {

// Prepares and writes the alias printing of an instruction printer, in two phases. The constructor
// does the gathering: it groups aliases by result instruction, turns them into candidates with C++
// conditions, drops those that cannot be told apart, and encodes the rest. On the way it numbers
// the custom print methods and the predicate types, and those numbers go into the generated
// conditions and strings. The emit functions are const and only spell out this state, so their
// case labels must follow the same numbering. Types met in a candidate that is later dropped keep
// their numbers.
constexpr SectionStyle Style = {
    .EmptyLineBefore = true,
    .EmptyLineAfterOpening = true,
    .Closing = "#endif // PRINT_ALIAS_INSTR\n",
};

std::string getOperandCode(unsigned Index) { return "MI->getOperand(" + utostr(Index) + ")"; }

/// The generated code prints the first word as it stands. A tab ends it also when spelt as an
/// escape.
bool hasOperandInFirstWord(std::string AsmString) {
  // Works on a copy, as the parameter is taken by value. A missing character gives npos: with no
  // '$' the comparison is false, and with no blank any '$' makes it true. "b$cc $x" gives 1 < 5,
  // an operand in the first word; "mov $a" gives 4 < 3, none.
  UnescapeString(AsmString);
  return AsmString.find('$') < AsmString.find_first_of(" \t");
}

// The part of printAliasInstr after the switch. The first loop copies the first word without
// looking for '$'. After it, '$' is followed by an operand index plus one, or by 0xff, an operand
// index plus one and a print method index plus one. The added one keeps index 0 from being the NUL
// that ends the string.
constexpr StringRef AliasInterpreter = R"(  unsigned I = 0;
  while (AsmString[I] != ' ' && AsmString[I] != '@Tab@' &&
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
          printCustomAliasOperand(MI, OpIdx, PrintMethodIdx, @STI@OS);
        } else
          printOperand(MI, unsigned(AsmString[I++]) - 1, @STI@OS);
      } else {
        OS << AsmString[I++];
      }
    } while (AsmString[I] != '\0');
  }

  return true;
)";

/// Of aliases with equal conditions none can be preferred, so all of them go.
void dropAmbiguous(std::vector<IAPrinter>& Candidates) {
  if (Candidates.size() < 2)
    return;
  // The key is the whole list in its order, so equal conditions in another order count as
  // different.
  std::map<std::vector<std::string>, unsigned> Counts;
  for (const IAPrinter& Candidate : Candidates)
    ++Counts[Candidate.Conditions];
  // Counting is complete before anything is erased, so no member of an equal group survives:
  // conditions A, B, A leave only B.
  std::erase_if(Candidates, [&](const IAPrinter& Each) { return Counts[Each.Conditions] > 1; });
}

} // namespace

AliasWriter::AliasWriter(const CodeGenTarget& Target, const RecordKeeper& Records,
                         const PrinterClass& Printer)
    : Target(Target), Printer(Printer) {
  collectAliases(Records);
  for (const auto& [Opcode, Group] : Aliases) {
    std::vector<IAPrinter> Candidates;
    for (const auto& [Alias, Priority] : Group)
      if (std::optional<IAPrinter> Candidate = makeCandidate(Alias))
        Candidates.push_back(std::move(*Candidate));
    // Comes before the check, so that an ambiguous alias, which is never printed, cannot cause its
    // error.
    dropAmbiguous(Candidates);
    checkValidatorCalls(Candidates);
    // The key of Cases is a view of the string that Aliases owns, so Aliases must keep its
    // entries. An instruction left without candidates gets no case and reaches the default of the
    // generated switch.
    if (!Candidates.empty())
      Cases.emplace(Opcode, std::move(Candidates));
  }

  // In the order in which they are written.
  for (auto& [Opcode, Candidates] : Cases)
    for (IAPrinter& Candidate : Candidates)
      Candidate.encode();
  if (Cases.empty())
    return;
  // Covers types that only dropped aliases use, since they hold numbers too; skipping one would
  // shift the codes after it.
  for (const Record* Type : PredicateTypes.getObjects()) {
    const auto* Code = dyn_cast<StringInit>(Type->getValueInit("MCOperandPredicate"));
    if (!Code)
      PrintFatalError(Type, "MCOperandPredicate must be a string");
    PredicateCodes.push_back(Code->getValue());
  }
}

void AliasWriter::collectAliases(const RecordKeeper& Records) {
  for (const Record* Def : Records.getAllDerivedDefinitions("InstAlias")) {
    const int Priority = static_cast<int>(Def->getValueAsInt("EmitPriority"));
    if (Priority < 1)
      continue;
    CodeGenInstAlias Alias(Def, Printer.Variant, Target);
    // The alias is moved only inside emplace_back, after the key has been read from it.
    Aliases[getQualifiedName(Alias.ResultInst->TheDef)].emplace_back(std::move(Alias), Priority);
  }
  // Highest priority first, and equal ones stay in record order: priorities 1, 3, 1 become 3, then
  // the two 1s as they came.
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
  // Blanks stand in for operands: "add $a, $b, $c" has three and "mov $a, $b" two, so that alias
  // passes. An equal count passes too.
  if (countBlanks(Alias.AsmString, Alias.TheDef) > MaxBlanks)
    return std::nullopt;

  // A false value does not end the work: the operands are still walked, so their print methods are
  // checked and numbered.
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
      // A negative value is spelt as its unsigned 64-bit pattern, -1 as 18446744073709551615ULL,
      // and the comparison then converts getImm() to unsigned as well.
      Conditions.push_back(Op + ".getImm() == " + utostr(Result.getImm()) +
                           (Result.getImm() < 0 ? "ULL" : ""));
    } else if (const Record* Reg = Result.getRegister()) {
      Conditions.push_back(Op + ".getReg() == " + Target.getName() + "::" + Reg->getName());
    } else {
      IsPrintable = false;
    }
    // One result operand may cover several machine operands: sizes 1, 2 and 1 start at 0, 1 and 3,
    // and leave 4 as the total.
    OpIdx += Result.getMINumOperands();
  }
  // The total is known only after the loop, but the test belongs ahead of the conditions that
  // index operands.
  Conditions.insert(Conditions.begin(), "MI->getNumOperands() == " + utostr(OpIdx));
  return IsPrintable ? std::optional(std::move(Candidate)) : std::nullopt;
}

void AliasWriter::addRecordOperand(IAPrinter& Candidate, StringRef Name, const Record* Type,
                                   unsigned OpIdx) {
  // Must precede the stripping below, because the print method is read from the RegisterOperand
  // itself.
  const IAPrinter::Slot Where{OpIdx, getPrintMethodIndex(Type)};
  Type = stripRegisterOperand(Type);

  std::vector<std::string>& Conditions = Candidate.Conditions;
  const std::string Op = getOperandCode(OpIdx);
  // Looked up before this operand is added, or it could find itself.
  const IAPrinter::Slot* Earlier = Candidate.findOperand(Name);
  if (Type->isSubClassOf("RegisterClass")) {
    Conditions.push_back(Op + ".isReg()");
    if (Earlier) {
      // A repeated register needs no class test, since its first use already has one.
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
  const unsigned Predicate = getPredicateIndex(Type);
  if (!Predicate)
    return;
  Conditions.push_back(Printer.Name + "ValidateMCOperand(" + Op + ", STI, " + utostr(Predicate) +
                       ")");
  // A predicate that is no string is refused where the validator is written.
  if (!Candidate.ValidatedType && isa<StringInit>(Type->getValueInit("MCOperandPredicate")))
    Candidate.ValidatedType = Type;
}

/// The validator is handed the subtarget, which printAliasInstr has only with PassSubtarget. An
/// alias that is not printed calls it nowhere. Checked as soon as the aliases of an instruction are
/// known, so that this refusal comes before those of the aliases of later instructions.
void AliasWriter::checkValidatorCalls(ArrayRef<IAPrinter> Candidates) const {
  if (Printer.PassSubtarget)
    return;
  for (const IAPrinter& Candidate : Candidates)
    if (Candidate.ValidatedType)
      PrintFatalError(Candidate.ValidatedType,
                      "MCOperandPredicate needs the subtarget, which the printer is given only "
                      "with PassSubtarget set");
}

std::optional<unsigned> AliasWriter::getPrintMethodIndex(const Record* Type) {
  if (!Type->isSubClassOf("RegisterOperand") && !Type->isSubClassOf("Operand"))
    return std::nullopt;
  const std::string& Method = Type->getValueAsString("PrintMethod");
  // Without an index the interpreter calls printOperand directly.
  if (Method.empty() || Method == "printOperand")
    return std::nullopt;
  checkMethodName(Method, Type, "PrintMethod");
  return PrintMethods.getIndex(Method);
}

/// From 1; 0 if the type has no predicate.
unsigned AliasWriter::getPredicateIndex(const Record* Type) {
  // The added one keeps 0 free to mean none.
  return Type->isUnset("MCOperandPredicate") ? 0 : PredicateTypes.getIndex(Type) + 1;
}

void AliasWriter::emit(raw_ostream& OS) const {
  const GuardedSection Section(OS, "PRINT_ALIAS_INSTR", Style);
  if (Cases.empty()) {
    emitFunctionHead(OS);
    OS << "  return false;\n}\n\n";
    return;
  }

  const bool NeedsValidator = !PredicateTypes.getObjects().empty();
  // The conditions in printAliasInstr call the validator, whose body comes last, so it is declared
  // first.
  if (NeedsValidator) {
    emitValidatorHead(OS);
    OS << ";\n";
  }
  emitPrintAliasInstr(OS);
  emitPrintCustomAliasOperand(OS);
  if (NeedsValidator)
    emitValidator(OS);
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
    // Reached when no candidate fits; the interpreter after the switch runs only for one that
    // does.
    OS << "    return false;\n";
  }
  OS << "  }\n\n"
     << fillIn(AliasInterpreter, {{"Tab", "\t"}, {"STI", Printer.ifSubtarget("STI, ")}}) << "}\n\n";
}

void AliasWriter::emitPrintCustomAliasOperand(raw_ostream& OS) const {
  OS << "void " << Printer.Name << R"(::printCustomAliasOperand(
         const MCInst *MI, unsigned OpIdx,
         unsigned PrintMethodIdx,
)";
  if (Printer.PassSubtarget)
    OS << "         const MCSubtargetInfo &STI,\n";
  OS << "         raw_ostream &OS) {\n";
  const ArrayRef<StringRef> Methods = PrintMethods.getTexts();
  // The function is written even without methods, because the interpreter's text always contains a
  // call to it.
  if (Methods.empty()) {
    OS << "  vorn_unreachable(\"Unknown PrintMethod kind\");\n}\n\n";
    return;
  }
  OS << R"(  switch (PrintMethodIdx) {
  default:
    vorn_unreachable("Unknown PrintMethod kind");
    break;
)";
  // Labels start at 0, as the interpreter has already subtracted the one.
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
  // Labels start at 1, like the numbers in the conditions. No break follows a code, so it must
  // return its result itself; the braces keep its variables apart from those of other cases.
  for (unsigned Number = 1; const StringRef Code : PredicateCodes)
    OS << "  case " << Number++ << ": {\n" << Code << "\n    }\n";
  OS << "  }\n}\n\n";
}

} // namespace vorn
