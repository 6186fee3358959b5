// -gen-pseudo-lowering: writes the function that replaces a pseudo instruction by the one real
// instruction that its "ResultInst" describes.

#include "Backends.h"

#include "EmitterSupport.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <vector>

// Reads each instruction derived from `PseudoInstExpansion`, checks its `ResultInst` dag against
// the real instruction, and writes a switch over opcodes that builds the replacement. The real
// instruction is resolved first. Then a map with one entry per machine operand of it is filled:
// constants at once, operands of the pseudo as blanks. A second pass matches the blanks to the
// pseudo's operands by name. Text is written only after all pseudos have been checked, so a fatal
// error in one of them comes before any output. The functions that write rely on a complete map
// and do not check it again.
#define DEBUG_TYPE "pseudo-lowering"

namespace vorn {
namespace {

// The generated loop appends only those operands for which `lowerOperand` returns true. `emitCase`
// has `fillIn` replace `@First@`.
constexpr StringRef VariadicCopy = R"(      // variable_ops
      for (unsigned i = @First@, e = MI->getNumOperands(); i < e; ++i)
        if (lowerOperand(MI->getOperand(i), MCOp))
          TmpInst.addOperand(MCOp);
)";

/// Where one machine operand of the real instruction comes from.
struct OpData {
  // The default matters: the entries that `resize` adds are `FromSource` with the value 0 until
  // `bindSourceOperands` sets it.
  enum { FromSource, FixedImm, FixedReg } Kind = FromSource;
  uint64_t Value = 0; ///< The flat number of the pseudo's machine operand, or the immediate.
  // Set only for `FixedReg`. The zero register has that kind too, and `isZeroReg` tells it apart
  // when it is written.
  const Record* Reg = nullptr;
};

/// A pseudo instruction and the real one that it becomes.
struct PseudoExpansion {
  CodeGenInstruction SourceInst;
  CodeGenInstruction RealInst;
  std::vector<OpData> OperandMap; ///< By the real instruction's flat operand number.
};

/// The operand type of an argument that stands for an operand of the pseudo; null for a constant.
const Record* getOperandType(const Init* Arg) {
  // An argument that is no def also gives null, so callers treat it as a constant and leave it to
  // `addConstants` to accept or reject.
  const Record* Def = getDefOrNull(Arg);
  return Def && !Def->isSubClassOf("Register") && !isZeroReg(Def) ? Def : nullptr;
}

// Does not return, so callers go on without an else branch. `Result` must not be null, because its
// name is part of the message.
[[noreturn]] void reportBadResult(const Record* Pseudo, const Record* Result, const Twine& Why) {
  PrintFatalError(Pseudo, "Pseudo result '" + Result->getName() + "' " + Why);
}

CodeGenInstruction getRealInstruction(const Record* Pseudo, const DagInit* Dag) {
  const Record* Result = getDefOrNull(Dag->getOperator());
  if (!Result)
    PrintFatalError(Pseudo, Pseudo->getName() + " has unexpected operator type!");
  if (!Result->isSubClassOf("Instruction"))
    reportBadResult(Pseudo, Result, "is not an instruction!");

  CodeGenInstruction Real(Result);
  if (Real.isCodeGenOnly || Real.isPseudo)
    reportBadResult(Pseudo, Result, "cannot be another pseudo instruction!");
  // Counts whole operands, not machine operands: an operand of five machine operands takes one
  // argument, which may be a dag of five constants. The later loops index the arguments and
  // `Real.Operands` with the same number and rely on this.
  if (Real.Operands.size() != Dag->getNumArgs())
    reportBadResult(Pseudo, Result, "operand count mismatch");
  return Real;
}

/// Appends an immediate, a register, or all the constants of a dag.
void addConstants(const Record* Pseudo, const Init* Arg, std::vector<OpData>& Map) {
  if (const auto* Imm = dyn_cast<IntInit>(Arg)) {
    // A negative immediate is kept in two's complement, so -1 is held as 18446744073709551615.
    Map.push_back({.Kind = OpData::FixedImm, .Value = static_cast<uint64_t>(Imm->getValue())});
  } else if (const auto* Dag = dyn_cast<DagInit>(Arg)) {
    // Dags may be nested, so this recurses. Each level has its own guard, which lives until all
    // the arguments of that level are done.
    const NestingGuard Guard(Pseudo->getLoc());
    for (const Init* Part : Dag->getArgs())
      addConstants(Pseudo, Part, Map);
  } else if (isa<DefInit>(Arg) && !getOperandType(Arg)) {
    const Record* Reg = getDefOrNull(Arg);
    // The zero register is written as `0`, so its name and namespace do not reach the generated
    // code and need no check.
    if (!isZeroReg(Reg)) {
      checkCppIdentifier(Reg->getName(), Pseudo, "register");
      checkCppNamespace(Reg->getValueAsString("Namespace"), Pseudo, "namespace");
    }
    Map.push_back({.Kind = OpData::FixedReg, .Reg = Reg});
  } else {
    // An operand type nested in a dag ends here too: operands of the pseudo may stand only at the
    // top level of the result.
    PrintFatalError(Pseudo, "unsupported argument in pseudo expansion");
  }
}

/// Appends an entry for each machine operand of `Real`. Those from the source are not bound yet.
void addDagOperandMapping(const Record* Pseudo, const DagInit* Dag, const CodeGenInstruction& Real,
                          std::vector<OpData>& Map) {
  for (unsigned Index = 0; Index != Dag->getNumArgs(); ++Index) {
    // At this point `Map.size()` equals `Op.FirstMIOperand`, because the earlier rounds have added
    // exactly the machine operands of the earlier operands.
    const CGIOperandList::OperandInfo& Op = Real.Operands[Index];
    if (const Record* Type = getOperandType(Dag->getArg(Index))) {
      // Both must be the very same record. Another operand type with as many machine operands is
      // still rejected.
      if (Type != Op.OperandRec)
        PrintFatalError(Pseudo, "Pseudo operand type '" + Type->getName() +
                                    "' does not match expansion operand type '" +
                                    Op.OperandRec->getName() + "'");
      Map.resize(Map.size() + Op.MINumOperands);
      continue;
    }
    addConstants(Pseudo, Dag->getArg(Index), Map);
    // If `FirstMIOperand` is 2 and the map has grown to 5 entries, the argument gave 3. A wrong
    // count would shift all later operands, so it has to be caught here.
    if (const size_t Count = Map.size() - Op.FirstMIOperand; Count != Op.MINumOperands)
      reportBadResult(Pseudo, Real.TheDef,
                      "operand '" + Op.Name + "' needs " + Twine(Op.MINumOperands) +
                          " machine operands, got " + Twine(Count));
  }
}

/// Finds the operand of the pseudo that each named argument stands for.
void bindSourceOperands(PseudoExpansion& Expansion, const DagInit* Dag) {
  const CGIOperandList& Source = Expansion.SourceInst.Operands;
  DEBUG(dbgs() << "  Operand mapping:\n");
  for (unsigned Index = 0; Index != Dag->getNumArgs(); ++Index) {
    // The entries of constants are already complete, and binding would overwrite the value of an
    // immediate.
    if (!getOperandType(Dag->getArg(Index)))
      continue;
    const std::string& Name = Dag->getArgName(Index);
    unsigned SourceIndex = 0;
    if (!Source.hasOperandNamed(Name, SourceIndex))
      PrintFatalError(Source.TheDef,
                      "Pseudo output operand '" + Name + "' has no matching source operand.");

    // If the real operand starts at 2 and has two parts, and the pseudo's operand starts at 1,
    // entry 2 gets the value 1 and entry 3 gets 2. Two arguments of the same name simply read the
    // same source operand.
    const CGIOperandList::OperandInfo& Op = Expansion.RealInst.Operands[Index];
    for (unsigned Part = 0; Part != Op.MINumOperands; ++Part)
      Expansion.OperandMap[Op.FirstMIOperand + Part].Value =
          Source[SourceIndex].FirstMIOperand + Part;
    DEBUG(dbgs() << "    " << SourceIndex << " ==> " << Index << '\n');
  }
}

void emitOperand(const OpData& Data, raw_ostream& OS) {
  switch (Data.Kind) {
    case OpData::FromSource:
      OS << "      lowerOperand(MI->getOperand(" << Data.Value << "), MCOp);\n"
         << "      TmpInst.addOperand(MCOp);\n";
      break;
    case OpData::FixedImm:
      OS << "      TmpInst.addOperand(MCOperand::createImm(" << Data.Value << "));\n";
      break;
    case OpData::FixedReg:
      OS << "      TmpInst.addOperand(MCOperand::createReg(";
      if (isZeroReg(Data.Reg))
        OS << '0';
      else
        OS << Data.Reg->getValueAsString("Namespace") << "::" << Data.Reg->getName();
      OS << "));\n";
      break;
  }
}

void emitCase(const PseudoExpansion& Expansion, raw_ostream& OS) {
  const auto& [Source, Real, OperandMap] = Expansion;
  OS << "    case " << Source.getOpcodeName() << ": {\n"
     << "      MCInst TmpInst;\n"
     << "      MCOperand MCOp;\n"
     << "      TmpInst.setOpcode(" << Real.getOpcodeName() << ");\n";

  // `addOperand` appends, so the operands must be written in the order of the real instruction,
  // whatever their order in the pseudo.
  for (const CGIOperandList::OperandInfo& Op : Real.Operands) {
    OS << "      // Operand: " << Op.Name << '\n';
    for (unsigned Part = 0; Part != Op.MINumOperands; ++Part)
      emitOperand(OperandMap[Op.FirstMIOperand + Part], OS);
  }
  if (Real.Operands.isVariadic)
    OS << fillIn(VariadicCopy, {{"First", Source.Operands.size() + 1}});
  OS << R"(      EmitToStreamer(OutStreamer, TmpInst);
      break;
    }
)";
}

/// Checks all expansions, and then writes the function with a case for each.
class PseudoLoweringEmitter {
public:
  explicit PseudoLoweringEmitter(RecordKeeper& Records) : Records(Records), Target(Records) {}

  void run(raw_ostream& OS);

private:
  void evaluateExpansion(const Record* Pseudo);
  void emitLoweringFunction(raw_ostream& OS) const;

  RecordKeeper& Records;
  CodeGenTarget Target;
  // `run` fills this completely before `emitLoweringFunction` reads it. The cases appear in this
  // order.
  std::vector<PseudoExpansion> Expansions;
};

void PseudoLoweringEmitter::run(raw_ostream& OS) {
  // The name is pasted directly before `AsmPrinter`, so it has to be a valid start of an
  // identifier.
  checkCppIdentifierPrefix(Target.getName(), Target.getTargetRecord(), "target");
  if (Records.getClass("PseudoInstExpansion"))
    for (const Record* Def : Records.getAllDerivedDefinitions("PseudoInstExpansion"))
      if (Def->isSubClassOf("Instruction"))
        evaluateExpansion(Def);

  emitSourceFileHeader("Pseudo-instruction MC lowering Source Fragment", OS);
  emitLoweringFunction(OS);
}

void PseudoLoweringEmitter::evaluateExpansion(const Record* Pseudo) {
  DEBUG(dbgs() << "Pseudo definition: " << Pseudo->getName() << '\n');
  const DagInit* Dag = Pseudo->getValueAsDag("ResultInst");
  DEBUG(dbgs() << "  Result: " << *Dag << '\n');

  CodeGenInstruction Real = getRealInstruction(Pseudo, Dag);
  std::vector<OpData> Map;
  addDagOperandMapping(Pseudo, Dag, Real, Map);
  // The entries for source operands still have the value 0 here. Binding comes after the push
  // because it reads both instructions of the finished expansion and writes into its map.
  Expansions.push_back({CodeGenInstruction(Pseudo), std::move(Real), std::move(Map)});
  // Both opcodes are written as `Namespace::NAME`.
  checkCppNamespace(Expansions.back().SourceInst.Namespace, Pseudo, "namespace");
  checkCppNamespace(Expansions.back().RealInst.Namespace, Pseudo, "namespace");
  bindSourceOperands(Expansions.back(), Dag);
}

void PseudoLoweringEmitter::emitLoweringFunction(raw_ostream& OS) const {
  OS << "bool " << Target.getName() << R"(AsmPrinter::
emitPseudoExpansionLowering(MCStreamer &OutStreamer,
                            const MachineInstr *MI) {
)";
  // Without expansions there is no switch, and the generated function returns false for every
  // instruction.
  if (Expansions.empty()) {
    OS << "  return false;\n";
  } else {
    OS << "  switch (MI->getOpcode()) {\n"
       << "    default: return false;\n";
    for (const PseudoExpansion& Expansion : Expansions)
      emitCase(Expansion, OS);
    // Only a case that has sent its instruction breaks out of the switch and gets here; other
    // opcodes have returned false in the default.
    OS << "  }\n  return true;\n";
  }
  OS << "}\n\n";
}

} // namespace

void EmitPseudoLowering(RecordKeeper& Records, raw_ostream& OS) {
  PseudoLoweringEmitter(Records).run(OS);
}

} // namespace vorn
