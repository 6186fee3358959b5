// Classifies the operands of a source root, and spells them as parameters and arguments.

#include "ISel/FastISelSignature.h"

#include "Patterns/PatternErrors.h"
#include "Patterns/TreePattern.h"
#include "Target/CodeGenRegisters.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <optional>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey FastIselShouldIgnore("FastIselShouldIgnore");
const FieldKey RegClass("RegClass");
} // namespace Fields

using OpKind = OperandsSignature::OpKind;

/// The kind of an "imm" operand, unless it has conditions that need more than its value.
std::optional<OpKind> classifyImmediate(const TreePatternNode* Op, ImmPredicateSet& Predicates) {
  const std::vector<TreePredicateFn>& Conditions = Op->getPredicateFns();
  if (Conditions.empty())
    return OpKind::getImm();

  const TreePredicateFn& Pred = Conditions.front();
  // An operand kind holds the number of a single predicate, so two conditions on one constant are
  // refused. The number is given out only after these tests, so a condition refused here takes
  // none.
  if (Conditions.size() != 1 || Pred.getImmCode().empty() ||
      Pred.getFragmentPattern()->getRecord()->getValueAsBit(Fields::FastIselShouldIgnore))
    return std::nullopt;
  return OpKind::getImm(Predicates.numberFor(Pred));
}

/// The class of the registers that `Op` matches; null if it is no leaf that matches registers.
const CodeGenRegisterClass* getOperandClass(const TreePatternNode* Op, const CodeGenTarget& Target,
                                            const CodeGenRegisterClass* ClassOfTypes) {
  const Record* Def = Op->getLeafRecord();
  if (Op->isLeafOf(Role::RegisterOperand))
    return Target.getRegBank().getRegClass(Def->getValueAsDef(Fields::RegClass));
  if (Op->isLeafOf(Role::RegisterClass))
    return Target.getRegBank().getRegClass(Def);
  if (Op->isLeafOf(Role::Register))
    return Target.getRegBank().getRegClassForRegister(Def);
  // A bare type names no class, so the class of the instruction's result stands in. That is null
  // for an EXTRACT_SUBREG, and the caller then refuses the pattern.
  return Op->isLeafOf(Role::ValueType) ? ClassOfTypes : nullptr;
}

// An empty list means that no operand is fixed to a register; any other list needs an entry for
// each index asked for.
bool isPhysReg(ArrayRef<std::string> InputPhysRegs, unsigned Index) {
  return !InputPhysRegs.empty() && !InputPhysRegs[Index].empty();
}

} // namespace

unsigned ImmPredicateSet::numberFor(TreePredicateFn Pred) {
  // A new entry starts as 0, which marks a fragment without a number. The reference stays valid
  // because nothing is inserted into the map before the assignment at the end.
  unsigned& Number = Numbers[Pred.getFragmentPattern()];
  if (Number != 0)
    return Number;

  const Record* Fragment = Pred.getFragmentPattern()->getRecord();
  if (PredsByName.size() == MaxSize)
    reportFatalPatternError(Fragment, "The fast selector cannot have more than " + Twine(MaxSize) +
                                          " immediate predicates!");
  // The predicate's function, and those that select with it, are named after the fragment.
  if (!isCppIdentifier(Pred.getFnName()))
    PrintFatalError(Fragment,
                    "pattern fragment '" + Fragment->getName() + "' is not a valid C++ identifier");
  PredsByName.push_back(Pred);
  // Taken after the push, so the first predicate gets 1 and the last possible one MaxSize.
  return Number = PredsByName.size();
}

void OperandsSignature::OpKind::printManglingSuffix(raw_ostream& OS,
                                                    const ImmPredicateSet& ImmPredicates) const {
  OS << getLetter();
  if (isPredicatedImm())
    OS << '_' << ImmPredicates.getPredicate(getImmCode()).getFnName();
}

// On false, the signature may be partly filled and must be dropped, as the caller does with its
// local one.
bool OperandsSignature::initialize(const TreePatternNode* InstPatNode, const CodeGenTarget& Target,
                                   MVT::SimpleValueType VT, ImmPredicateSet& ImmediatePredicates,
                                   const CodeGenRegisterClass* OrigDstRC) {
  // A constant is its own operand.
  if (InstPatNode->isConstantNode()) {
    Operands.push_back(InstPatNode->isOperatorNamed("imm") ? OpKind::getImm() : OpKind::getFPImm());
    return true;
  }

  const CodeGenRegisterClass* FirstRC = nullptr;
  for (const TreePatternNode* Op : InstPatNode->getChildren()) {
    // Tested before the general checks, since these refuse operands with predicates. The type of a
    // constant is not compared with VT.
    if (Op->isOperatorNamed("imm")) {
      const std::optional<OpKind> Kind = classifyImmediate(Op, ImmediatePredicates);
      if (!Kind)
        return false;
      Operands.push_back(*Kind);
      continue;
    }

    if (!Op->getPredicateFns().empty() || Op->getNumTypes() != 1)
      return false;
    if (Op->isOperatorNamed("fpimm")) {
      Operands.push_back(OpKind::getFPImm());
      continue;
    }

    // The functions dispatch on one operand type, so a register of another type cannot be
    // expressed: with VT i32, a second operand in an i8 register is refused.
    if (Op->getType(0) != VT)
      return false;
    const CodeGenRegisterClass* RC = getOperandClass(Op, Target, OrigDstRC);
    if (!FirstRC)
      FirstRC = RC;
    // The first register operand sets the class, and later ones must lie within it. If the first
    // has no class, FirstRC is null too, so RC has to be tested before FirstRC is used.
    if (!RC || !FirstRC->hasSubClass(RC))
      return false;
    Operands.push_back(OpKind::getReg());
  }
  return true;
}

bool OperandsSignature::hasPredicatedImmediate() const {
  return std::ranges::any_of(Operands, &OpKind::isPredicatedImm);
}

// Operands keep their positions, so the result is the key under which collectPattern files the
// variants of a plain signature.
OperandsSignature OperandsSignature::withoutPredicates() const {
  OperandsSignature Plain = *this;
  std::ranges::replace_if(Plain.Operands, &OpKind::isImm, OpKind::getImm());
  return Plain;
}

// Operands copied to a fixed register are left out: "rr" with a register given for the second
// yields "r".
std::string OperandsSignature::getFormLetters(ArrayRef<std::string> InputPhysRegs) const {
  std::string Letters;
  for (unsigned I = 0; I != Operands.size(); ++I)
    if (!isPhysReg(InputPhysRegs, I))
      Letters += Operands[I].getLetter();
  return Letters;
}

// Covers all operands, fixed ones included, because the generated function still takes them as
// parameters. Predicate names keep apart signatures with equal letters.
std::string OperandsSignature::getSuffix(const ImmPredicateSet& ImmPredicates) const {
  std::string Suffix;
  raw_string_ostream OS(Suffix);
  for (const OpKind Kind : Operands)
    Kind.printManglingSuffix(OS, ImmPredicates);
  return OS.str();
}

// Numbers are operand positions, not counts per kind: a register and then an integer constant give
// "unsigned Op0, bool Op0IsKill, uint64_t imm1". PrintArguments must spell the same names.
void OperandsSignature::PrintParameters(raw_ostream& OS, StringRef Leading) const {
  ListSeparator Comma;
  if (!Leading.empty())
    OS << Comma << Leading;
  for (unsigned I = 0; I != Operands.size(); ++I) {
    if (Operands[I].isReg())
      OS << Comma << "unsigned Op" << I << ", bool Op" << I << "IsKill";
    else
      OS << Comma << (Operands[I].isImm() ? "uint64_t imm" : "const ConstantFP *f") << I;
  }
}

void OperandsSignature::PrintArguments(raw_ostream& OS, StringRef Leading,
                                       ArrayRef<std::string> InputPhysRegs) const {
  ListSeparator Comma;
  if (!Leading.empty())
    OS << Comma << Leading;
  for (unsigned I = 0; I != Operands.size(); ++I) {
    // Skipping leaves the numbering alone: if the first of two registers is fixed, the text is
    // "Op1, Op1IsKill", which still matches the parameters.
    if (isPhysReg(InputPhysRegs, I))
      continue;
    if (Operands[I].isReg())
      OS << Comma << "Op" << I << ", Op" << I << "IsKill";
    else
      OS << Comma << (Operands[I].isImm() ? "imm" : "f") << I;
  }
}

} // namespace vorn
