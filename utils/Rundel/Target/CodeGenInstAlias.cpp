// Matches the arguments of an alias's result dag against the operands of its instruction.

#include "Target/CodeGenInstAlias.h"

#include "Target/CodeGenRegisters.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {

using ResultOperand = CodeGenInstAlias::ResultOperand;

/// Whether the assembler reads a complex operand in one piece rather than part by part.
bool hasOwnMatchClass(const Record* Operand) {
  // The presence test comes first because the class is looked up only when the record has the
  // field. An operand without the field, or with a class whose Name is "Imm", is read part by
  // part.
  return Operand->getValue("ParserMatchClass") &&
         Operand->getValueAsDef("ParserMatchClass")->getValueAsString("Name") != "Imm";
}

// Only the first argument of MIOperandInfo is looked at. An empty dag and an argument that is no
// record both end in the fatal error, so callers get a non-null record and need no check of their
// own.
const Record* getOptionalDefClass(const Record* Operand) {
  const DagInit* Parts = Operand->getValueAsDag("MIOperandInfo");
  const Record* Class = Parts->getNumArgs() ? getDefOrNull(Parts->getArg(0)) : nullptr;
  if (!Class)
    PrintFatalError(Operand, "MIOperandInfo of OptionalDefOperand '" + Operand->getName() +
                                 "' does not name a register class");
  return Class;
}

// The direction matters: an alias may narrow the class that the instruction operand accepts, but
// not widen it. The bank is asked about the operand only once its record is known to be a
// RegisterClass; other operands simply do not match.
bool acceptsClass(const Record* Operand, const Record* Class, const CodeGenTarget& Target) {
  if (!Operand->isSubClassOf("RegisterClass"))
    return false;
  const CodeGenRegBank& Bank = Target.getRegBank();
  return Bank.getRegClass(Operand)->hasSubClass(Bank.getRegClass(Class));
}

} // namespace

unsigned ResultOperand::getMINumOperands() const {
  // Immediates, fixed registers and records that are no Operand fill one machine operand each.
  if (!isRecord() || !Rec->isSubClassOf("Operand"))
    return 1;
  // An Operand with an empty MIOperandInfo still stands for one machine operand, hence the lower
  // bound; two arguments give 2.
  return std::max(1u, Rec->getValueAsDag("MIOperandInfo")->getNumArgs());
}

// ResultInst has to be set before the matching loop, since matchOperand reads the instruction's
// operands through it. Any failure is fatal, so a constructed alias has its arguments fully
// matched.
CodeGenInstAlias::CodeGenInstAlias(const Record* R, unsigned Variant, const CodeGenTarget& Target)
    : TheDef(R), Result(R->getValueAsDag("ResultInst")) {
  AsmString =
      CodeGenInstruction::FlattenAsmStringVariants(R->getValueAsString("AsmString"), Variant, R);

  const Record* InstRec = getDefOrNull(Result->getOperator());
  if (!InstRec || !InstRec->isSubClassOf("Instruction"))
    PrintFatalError(R, "result of inst alias should be an instruction");
  ResultInst = &Target.getInstruction(InstRec);
  checkArgumentNames();

  unsigned ArgIndex = 0;
  // Operands and arguments advance separately, because an operand may take no argument, one, or
  // one per sub-operand. For a register, a simple tied operand and a complex operand of two parts,
  // the steps are 1, 0 and then 1 or 2, so either two or three arguments can fit.
  for (unsigned OpIndex = 0; OpIndex != ResultInst->Operands.size(); ++OpIndex)
    ArgIndex += matchOperand(OpIndex, ArgIndex, Target);
  // Only a surplus can show up here; a shortage has already been reported by requireArgument
  // during the loop.
  if (ArgIndex != Result->getNumArgs())
    PrintFatalError(R, "too many operands for instruction!");
}

// A name may occur several times in the result dag as long as it stands for the same record each
// time. Records are compared by identity, so two different classes under one name are an error
// even if one contains the other.
void CodeGenInstAlias::checkArgumentNames() const {
  StringMap<const Record*> RecordOfName;
  for (const auto [Value, Name] : Result->getNamedArgs()) {
    const Record* Rec = getDefOrNull(Value);
    if (!Rec || Name.empty())
      continue;
    // The lookup inserts null for a new name, which is how a first occurrence is told from a
    // repeat. The reference lets the assignment below store the record without a second lookup.
    const Record*& Known = RecordOfName[Name];
    if (Known && Known != Rec)
      PrintFatalError(TheDef, "result value $" + Name + " is both " + Known->getName() + " and " +
                                  Rec->getName() + "!");
    Known = Rec;
  }
}

/// Fills one operand from the arguments at `ArgIndex` and returns how many of them that took.
unsigned CodeGenInstAlias::matchOperand(unsigned OpIndex, unsigned ArgIndex,
                                        const CodeGenTarget& Target) {
  const CGIOperandList::OperandInfo& Op = ResultInst->Operands[OpIndex];
  const bool IsComplex = Op.MINumOperands > 1;
  // A simple tied operand gets its value from the operand it is tied to. It takes no argument and
  // adds no result operand, so positions in ResultOperands can lag behind those in the
  // instruction's list; ResultInstOperandIndex maps them back. Complex operands are not skipped
  // here.
  if (!IsComplex && Op.Constraints[0].isTied())
    return 0;

  requireArgument(ArgIndex);
  // The whole operand is tried first. For a complex operand, a failed match is no error yet, as
  // the arguments may spell out its parts.
  if (auto Whole = tryAliasOpMatch(ArgIndex, Op.OperandRec, IsComplex, Target)) {
    if (!IsComplex || hasOwnMatchClass(Op.OperandRec)) {
      addResultOperand(std::move(*Whole), OpIndex, -1);
      return 1;
    }
    // One argument covers all parts here, yet each part gets its own entry. An argument named
    // "addr" whose parts are "base" and "off" yields "addr.base" with sub-index 0 and "addr.off"
    // with sub-index 1, and still counts as one argument taken.
    for (unsigned Sub = 0; Sub != Op.MINumOperands; ++Sub) {
      const std::string Name =
          Result->getArgName(ArgIndex) + "." + Op.MIOperandInfo->getArgName(Sub);
      addResultOperand(ResultOperand::forRecord(Name, Op.getSubOperandRecord(Sub)), OpIndex, Sub);
    }
    return 1;
  }
  if (!IsComplex)
    reportMismatch(ArgIndex, Op.OperandRec);

  // Each sub-operand now takes an argument of its own. Passing false for the whole-operand flag
  // lets a plain number fill a part.
  for (unsigned Sub = 0; Sub != Op.MINumOperands; ++Sub) {
    requireArgument(ArgIndex + Sub);
    const Record* SubRec = Op.getSubOperandRecord(Sub);
    auto Part = tryAliasOpMatch(ArgIndex + Sub, SubRec, false, Target);
    // On the first part the message names the complex operand, since that argument could also have
    // been meant for the whole of it. Later parts are named by their own record.
    if (!Part)
      reportMismatch(ArgIndex + Sub, Sub == 0 ? Op.OperandRec : SubRec);
    addResultOperand(std::move(*Part), OpIndex, Sub);
  }
  return Op.MINumOperands;
}

// Both vectors are appended to here together, which keeps them parallel.
void CodeGenInstAlias::addResultOperand(ResultOperand Operand, unsigned OpIndex, int SubIndex) {
  ResultOperands.push_back(std::move(Operand));
  ResultInstOperandIndex.emplace_back(OpIndex, SubIndex);
}

/// What the argument puts into an operand of `OperandRecord`, if it can fill one.
std::optional<ResultOperand> CodeGenInstAlias::tryAliasOpMatch(unsigned ArgIndex,
                                                               const Record* OperandRecord,
                                                               bool WholeComplexOperand,
                                                               const CodeGenTarget& Target) const {
  const Record* Written = getDefOrNull(Result->getArg(ArgIndex));
  const std::string& Name = Result->getArgName(ArgIndex);
  // The exact match is tested before any RegisterOperand is stripped, and it is the case that
  // insists on a name.
  if (Written == OperandRecord) {
    if (Name.empty())
      reportBadArgument(ArgIndex, "must have a name!");
    return ResultOperand::forRecord(Name, Written);
  }

  const Record* Wanted = stripRegisterOperand(OperandRecord);
  if (!Written) {
    // A single number cannot stand for several machine operands, so the complex operand is refused
    // as a whole and matchOperand goes on to its parts.
    if (WholeComplexOperand || !Wanted->isSubClassOf("Operand"))
      return std::nullopt;
    return matchImmediate(ArgIndex);
  }

  const Record* Given = stripRegisterOperand(Written);
  if (Given->isSubClassOf("RegisterClass")) {
    if (!acceptsClass(Wanted, Given, Target))
      return std::nullopt;
    // The record as written is kept, not the stripped class, so a RegisterOperand in the alias
    // survives into the result.
    return ResultOperand::forRecord(Name, Written);
  }
  if (Given->isSubClassOf("Register"))
    return matchFixedRegister(ArgIndex, Given, Wanted, Target);
  if (isZeroReg(Given))
    return ResultOperand::forRegister(nullptr);
  // Two different Operand records are interchangeable here when their Type fields hold the same
  // value.
  if (Wanted->isSubClassOf("Operand") && Given->isSubClassOf("Operand") &&
      Wanted->getValueInit("Type") == Given->getValueInit("Type"))
    return ResultOperand::forRecord(Name, Written);
  return std::nullopt;
}

std::optional<ResultOperand> CodeGenInstAlias::matchFixedRegister(
    unsigned ArgIndex, const Record* Reg, const Record* OperandRecord,
    const CodeGenTarget& Target) const {
  // An optional definition is no register class itself; the class to check against comes from its
  // MIOperandInfo.
  const Record* Class = OperandRecord->isSubClassOf("OptionalDefOperand")
                            ? getOptionalDefClass(OperandRecord)
                            : OperandRecord;
  if (!Class->isSubClassOf("RegisterClass"))
    return std::nullopt;

  const CodeGenRegBank& Bank = Target.getRegBank();
  // Once the operand is known to take registers, a wrong register is fatal rather than a mismatch,
  // so matchOperand does not retry it part by part.
  if (!Bank.getRegClass(Class)->contains(Bank.getReg(Reg)))
    PrintFatalError(TheDef, "fixed register " + Reg->getName() + " is not a member of the " +
                                Class->getName() + " register class!");
  if (!Result->getArgName(ArgIndex).empty())
    PrintFatalError(TheDef, "result fixed register argument must not have a name!");
  return ResultOperand::forRegister(Reg);
}

std::optional<ResultOperand> CodeGenInstAlias::matchImmediate(unsigned ArgIndex) const {
  const Init* Value = Result->getArg(ArgIndex);
  if (isa<IntInit>(Value) && !Result->getArgName(ArgIndex).empty())
    reportBadArgument(ArgIndex, "must not have a name!");
  // A bits value is turned into an integer first, so the bits 1, 0, 1 are stored as 5.
  if (isa<BitsInit>(Value))
    Value = Value->convertInitializerTo(&IntRecTy::Shared);

  if (const auto* Number = dyn_cast<IntInit>(Value))
    return ResultOperand::forImm(Number->getValue());
  return std::nullopt;
}

// Call this before reading an argument by index; matchOperand does so for the whole operand and
// again for each part.
void CodeGenInstAlias::requireArgument(unsigned ArgIndex) const {
  if (ArgIndex >= Result->getNumArgs())
    PrintFatalError(TheDef, "not enough arguments for instruction!");
}

void CodeGenInstAlias::reportMismatch(unsigned ArgIndex, const Record* OperandRecord) const {
  reportBadArgument(ArgIndex,
                    "does not match instruction operand class " + OperandRecord->getName());
}

// The number printed is the zero-based index, so the first argument is #0.
void CodeGenInstAlias::reportBadArgument(unsigned ArgIndex, const std::string& Complaint) const {
  PrintFatalError(TheDef, "result argument #" + Twine(ArgIndex) + " " + Complaint);
}

} // namespace vorn
