// -gen-fast-isel: for each signature a family of functions that dispatch on the opcode, then on the
// operand type, then on the result type, and emit one instruction.

#include "Backends.h"

#include "ISel/FastISelMap.h"
#include "Patterns/CodeGenDAGPatterns.h"
#include "Target/CodeGenRegisters.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/RundelBackend.h"

#include <algorithm>
#include <ranges>
#include <utility>

namespace vorn {
namespace {

constexpr StringRef FunctionPrefix = "fastEmit_";

constexpr StringRef EndOfDispatch = R"(  default: return 0;
  }
}

)";

/// The stem of the function that continues the dispatch from the one with `Stem` for `Key`.
std::string descend(StringRef Stem, StringRef Key) {
  std::string Name;
  Name.reserve(Stem.size() + Key.size() + 1);
  Name.append(Stem);
  appendLegalName(Key, Name);
  return Name += '_';
}

std::string getParameters(const OperandsSignature& Operands) {
  std::string Text;
  raw_string_ostream Out(Text);
  Operands.PrintParameters(Out, "");
  return Out.str();
}

std::string getArguments(const OperandsSignature& Operands) {
  std::string Text;
  raw_string_ostream Out(Text);
  Operands.PrintArguments(Out, "");
  return Out.str();
}

/// Writes a list of the items in `Leading` and then those in `Rest`; either may be empty.
void emitList(StringRef Leading, StringRef Rest, raw_ostream& OS) {
  OS << Leading << (Leading.empty() || Rest.empty() ? "" : ", ") << Rest;
}

/// Writes the functions of one signature, callees first. The name of each is a stem, which lists
/// the keys that are settled on entry, followed by the signature's suffix.
class FunctionFamilyEmitter {
public:
  FunctionFamilyEmitter(const FastISelMap& Map, const OperandsSignature& Operands,
                        const std::string& InstNS, raw_ostream& OS)
      : Map(Map),
        Operands(Operands),
        Suffix(Operands.getSuffix(Map.ImmediatePredicates)),
        Parameters(getParameters(Operands)),
        Arguments(getArguments(Operands)),
        InstNS(InstNS),
        OS(OS) {}

  void run(const FastISelMap::OpcodeMap& Opcodes);

private:
  void emitOpcodeFunctions(StringRef Stem, const FastISelMap::OperandTypeMap& Types);
  void emitOperandTypeFunctions(StringRef Stem, const FastISelMap::ResultTypeMap& Results);
  void emitTopLevelFunction(const FastISelMap::OpcodeMap& Opcodes);
  void emitConstantForms();
  void emitPredicateTest(const OperandsSignature& Form);
  void emitInstructionCode(const FastISelMap::PredMap& PM, StringRef RetVTName);
  void emitInstruction(const InstructionMemo& Memo, StringRef RetVTName);
  void emitHead(StringRef Stem, StringRef KeyParameters);
  void emitCase(StringRef Stem, StringRef Key, StringRef KeyArguments);

  const FastISelMap& Map;
  const OperandsSignature& Operands;
  const std::string Suffix;
  /// The operands of the signature as parameters and as arguments, which every function of the
  /// family declares or passes on after those it has itself.
  const std::string Parameters;
  const std::string Arguments;
  const std::string& InstNS;
  raw_ostream& OS;
};

void FunctionFamilyEmitter::run(const FastISelMap::OpcodeMap& Opcodes) {
  for (const auto& [Opcode, Types] : Opcodes) {
    OS << "// FastEmit functions for " << Opcode << ".\n\n";
    emitOpcodeFunctions(descend(FunctionPrefix, Opcode), Types);
  }
  OS << "// Top-level FastEmit function.\n\n";
  emitTopLevelFunction(Opcodes);
}

void FunctionFamilyEmitter::emitOpcodeFunctions(StringRef Stem,
                                                const FastISelMap::OperandTypeMap& Types) {
  for (const auto& [VT, Results] : Types)
    emitOperandTypeFunctions(descend(Stem, getName(VT)), Results);

  emitHead(Stem, "MVT VT, MVT RetVT");
  OS << "{\n  switch (VT.SimpleTy) {\n";
  for (const MVT::SimpleValueType VT : std::views::keys(Types))
    emitCase(Stem, getName(VT), "RetVT");
  OS << EndOfDispatch;
}

void FunctionFamilyEmitter::emitOperandTypeFunctions(StringRef Stem,
                                                     const FastISelMap::ResultTypeMap& Results) {
  if (Results.size() == 1) {
    const auto& [RetVT, PM] = *Results.begin();
    emitHead(Stem, "MVT RetVT");
    OS << "{\n  if (RetVT.SimpleTy != " << getName(RetVT) << ")\n    return 0;\n";
    emitInstructionCode(PM, "RetVT");
    return;
  }

  for (const auto& [RetVT, PM] : Results) {
    emitHead(descend(Stem, getName(RetVT)), "");
    OS << "{\n";
    emitInstructionCode(PM, getName(RetVT));
  }
  emitHead(Stem, "MVT RetVT");
  OS << "{\nswitch (RetVT.SimpleTy) {\n";
  for (const MVT::SimpleValueType RetVT : std::views::keys(Results))
    emitCase(Stem, getName(RetVT), "");
  OS << "  default: return 0;\n}\n}\n\n";
}

void FunctionFamilyEmitter::emitTopLevelFunction(const FastISelMap::OpcodeMap& Opcodes) {
  emitHead(FunctionPrefix, "MVT VT, MVT RetVT, unsigned Opcode");
  OS << (Operands.hasPredicatedImmediate() ? "{\n" : "override {\n");
  emitConstantForms();
  OS << "  switch (Opcode) {\n";
  for (const std::string& Opcode : std::views::keys(Opcodes))
    emitCase(FunctionPrefix, Opcode, "VT, RetVT");
  OS << EndOfDispatch;
}

/// Gives the patterns for special constants their chance before those for any constant.
void FunctionFamilyEmitter::emitConstantForms() {
  const auto Variants = Map.ConstantFormVariants.find(Operands);
  if (Variants == Map.ConstantFormVariants.end())
    return;

  for (const OperandsSignature& Form : Variants->second) {
    OS << "  if (";
    emitPredicateTest(Form);
    OS << ")\n    if (unsigned Reg = " << FunctionPrefix << Form.getSuffix(Map.ImmediatePredicates)
       << '(';
    Form.PrintArguments(OS, "VT, RetVT, Opcode");
    OS << "))\n      return Reg;\n\n";
  }
}

void FunctionFamilyEmitter::emitPredicateTest(const OperandsSignature& Form) {
  ListSeparator And(" &&\n        ");
  for (unsigned I = 0; I != Form.getOperands().size(); ++I) {
    const OperandsSignature::OpKind Kind = Form.getOperands()[I];
    if (!Kind.isPredicatedImm())
      continue;
    const TreePredicateFn& Pred = Map.ImmediatePredicates.getPredicate(Kind.getImmCode());
    const TreePatternNode* Constant = Pred.getFragmentPattern()->getTree(0);
    OS << And;
    // A fragment may leave its type to its users; the callee dispatches on the type in any case.
    if (Constant->hasTypeSet(0))
      OS << "VT == " << getEnumName(Constant->getType(0)) << " && ";
    OS << Pred.getFnName() << "(imm" << I << ')';
  }
}

/// Writes the rest of a function that tries the patterns of `PM`, the most complex first.
void FunctionFamilyEmitter::emitInstructionCode(const FastISelMap::PredMap& PM,
                                                StringRef RetVTName) {
  bool OneHadNoPredicate = false;
  for (const InstructionMemo& Memo : std::views::values(PM) | std::views::reverse) {
    if (Memo.PatternPredicate.empty()) {
      OneHadNoPredicate = true;
      emitInstruction(Memo, RetVTName);
      continue;
    }
    if (OneHadNoPredicate)
      PrintWarning(
          "Multiple instructions match and one with no predicate came before one with a "
          "predicate!  name:" +
          Memo.InstName + "  predicate: " + Memo.PatternPredicate);
    OS << "  if (" << Memo.PatternPredicate << ") {\n  ";
    emitInstruction(Memo, RetVTName);
    OS << "  }\n";
  }
  if (!OneHadNoPredicate)
    OS << "  return 0;\n";
  OS << "}\n\n";
}

void FunctionFamilyEmitter::emitInstruction(const InstructionMemo& Memo, StringRef RetVTName) {
  for (unsigned I = 0; I != Memo.InputPhysRegs.size(); ++I)
    if (!Memo.InputPhysRegs[I].empty())
      OS << "  BuildMI(*FuncInfo.MBB, FuncInfo.InsertPt, DbgLoc, TII.get(TargetOpcode::COPY), "
         << Memo.InputPhysRegs[I] << ").addReg(Op" << I << ");\n";

  OS << "  return fastEmitInst_";
  if (!Memo.ResultClass) {
    OS << "extractsubreg(" << RetVTName << ", Op0, Op0IsKill, " << Memo.SubRegText << ");\n";
    return;
  }
  OS << Operands.getFormLetters(Memo.InputPhysRegs) << '(' << InstNS << Memo.InstName << ", ";
  const std::string RegClass = '&' + InstNS + Memo.ResultClass->Name + "RegClass";
  if (std::ranges::all_of(Memo.InputPhysRegs, &std::string::empty))
    emitList(RegClass, Arguments, OS);
  else
    Operands.PrintArguments(OS, RegClass, Memo.InputPhysRegs);
  OS << ");\n";
}

void FunctionFamilyEmitter::emitHead(StringRef Stem, StringRef KeyParameters) {
  OS << "unsigned " << Stem << Suffix << '(';
  emitList(KeyParameters, Parameters, OS);
  OS << ") ";
}

void FunctionFamilyEmitter::emitCase(StringRef Stem, StringRef Key, StringRef KeyArguments) {
  // Streamed rather than built by `descend`: a table has a case for every opcode and type.
  const auto [Front, Back] = splitLegalName(Key);
  OS << "  case " << Key << ": return " << Stem << Front;
  if (Back)
    OS << '_' << *Back;
  OS << '_' << Suffix << '(';
  emitList(KeyArguments, Arguments, OS);
  OS << ");\n";
}

/// What qualifies the names of the target's instructions and register classes.
std::string getInstQualifier(const CodeGenTarget& Target) {
  const std::string Namespace = Target.getInstNamespace();
  if (Namespace.empty())
    PrintFatalError(Target.getTargetRecord(),
                    "The fast selector needs instructions with a Namespace, and target '" +
                        Target.getName() + "' has none!");
  // The namespace is the first instruction's, and every function writes it.
  const auto Own = std::ranges::find_if(
      Target.getInstrsByEnum(), [](const auto* Inst) { return !Inst->isTargetIndependent(); });
  checkCppNamespace(Namespace, (*Own)->TheDef, "namespace");
  return Namespace + "::";
}

void emitImmediatePredicates(ArrayRef<TreePredicateFn> Predicates, raw_ostream& OS) {
  if (Predicates.empty())
    return;
  OS << "\n// FastEmit Immediate Predicate functions.\n";
  for (const TreePredicateFn& Pred : Predicates)
    OS << "static bool " << Pred.getFnName() << "(int64_t Imm) {\n" << Pred.getImmCode() << "\n}\n";
  OS << "\n\n";
}

void printFunctionDefinitions(const FastISelMap& Map, const std::string& InstNS, raw_ostream& OS) {
  for (const auto& [Operands, Opcodes] : Map.PatternsBySignature)
    FunctionFamilyEmitter(Map, Operands, InstNS, OS).run(Opcodes);
}

} // namespace

void EmitFastISel(RecordKeeper& Records, raw_ostream& OS) {
  // The database stays to the end of the run, as the records do.
  const auto& CGP = *Pool::create<CodeGenDAGPatterns>(Records);
  if (ErrorsPrinted != 0)
    return;

  const CodeGenTarget& Target = CGP.getTarget();
  const std::string InstNS = getInstQualifier(Target);
  FastISelMap Map;
  Map.collectPatterns(CGP);

  emitSourceFileHeader(
      "\"Fast\" Instruction Selector for the " + escapeForComment(Target.getName()) + " target",
      OS);
  emitImmediatePredicates(Map.ImmediatePredicates.getPredicates(), OS);
  printFunctionDefinitions(Map, InstNS, OS);
}

} // namespace vorn
