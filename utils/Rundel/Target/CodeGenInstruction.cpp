// Reads an instruction record, and picks one variant out of an assembly string.

#include "Target/CodeGenInstruction.h"

#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

namespace vorn {
namespace {

std::vector<const Record*> readRegisters(const Record* R, StringRef Field) {
  const std::vector<Record*> Registers = R->getValueAsListOfDefs(Field);
  return {Registers.begin(), Registers.end()};
}

/// The position of the first brace that opens a group of variants, or npos.
size_t findGroupStart(StringRef Text) {
  size_t At = Text.find('{');
  while (At != StringRef::npos && At != 0 && (Text[At - 1] == '$' || Text[At - 1] == '\\'))
    At = Text.find('{', At + 1);
  return At;
}

/// The position of the brace that closes the group opened at `Start`, or npos.
size_t findGroupEnd(StringRef Text, size_t Start) {
  unsigned Depth = 1;
  for (size_t At = Start + 1; At != Text.size(); ++At) {
    if (Text[At] == '{')
      ++Depth;
    else if (Text[At] == '}' && Text[At - 1] != '\\' && --Depth == 0)
      return At;
  }
  return StringRef::npos;
}

/// Every bar separates alternatives, even one inside inner braces.
StringRef getAlternative(StringRef Group, unsigned Variant) {
  for (; Variant != 0 && !Group.empty(); --Variant)
    Group = Group.split('|').second;
  return Group.split('|').first;
}

} // namespace

CodeGenInstruction::CodeGenInstruction(const Record* R) : TheDef(R), Operands(R) {
  Namespace = R->getValueAsString("Namespace");
  AsmString = R->getValueAsString("AsmString");
  readFlags();
  ImplicitDefRegs = readRegisters(R, "Defs");
  ImplicitUseRegs = readRegisters(R, "Uses");
  readConstraints();
  Operands.ProcessDisableEncoding(R->getValueAsString("DisableEncoding"));
  readDeprecation();
}

/// The order of reading decides which of several bad fields is reported.
void CodeGenInstruction::readFlags() {
  isReturn = TheDef->getValueAsBit("isReturn");
  isBranch = TheDef->getValueAsBit("isBranch");
  isIndirectBranch = TheDef->getValueAsBit("isIndirectBranch");
  isCompare = TheDef->getValueAsBit("isCompare");
  isMoveImm = TheDef->getValueAsBit("isMoveImm");
  isBitcast = TheDef->getValueAsBit("isBitcast");
  isSelect = TheDef->getValueAsBit("isSelect");
  isBarrier = TheDef->getValueAsBit("isBarrier");
  isCall = TheDef->getValueAsBit("isCall");
  canFoldAsLoad = TheDef->getValueAsBit("canFoldAsLoad");
  isPredicable = Operands.isPredicable || TheDef->getValueAsBit("isPredicable");
  isConvertibleToThreeAddress = TheDef->getValueAsBit("isConvertibleToThreeAddress");
  isCommutable = TheDef->getValueAsBit("isCommutable");
  isTerminator = TheDef->getValueAsBit("isTerminator");
  isReMaterializable = TheDef->getValueAsBit("isReMaterializable");
  hasDelaySlot = TheDef->getValueAsBit("hasDelaySlot");
  usesCustomInserter = TheDef->getValueAsBit("usesCustomInserter");
  hasPostISelHook = TheDef->getValueAsBit("hasPostISelHook");
  hasCtrlDep = TheDef->getValueAsBit("hasCtrlDep");
  isNotDuplicable = TheDef->getValueAsBit("isNotDuplicable");
  isRegSequence = TheDef->getValueAsBit("isRegSequence");
  isExtractSubreg = TheDef->getValueAsBit("isExtractSubreg");
  isInsertSubreg = TheDef->getValueAsBit("isInsertSubreg");
  isConvergent = TheDef->getValueAsBit("isConvergent");
  hasNoSchedulingInfo = TheDef->getValueAsBit("hasNoSchedulingInfo");
  mayLoad = TheDef->getValueAsBitOrUnset("mayLoad", mayLoadUnset);
  mayStore = TheDef->getValueAsBitOrUnset("mayStore", mayStoreUnset);
  hasSideEffects = TheDef->getValueAsBitOrUnset("hasSideEffects", hasSideEffectsUnset);
  isAsCheapAsAMove = TheDef->getValueAsBit("isAsCheapAsAMove");
  hasExtraSrcRegAllocReq = TheDef->getValueAsBit("hasExtraSrcRegAllocReq");
  hasExtraDefRegAllocReq = TheDef->getValueAsBit("hasExtraDefRegAllocReq");
  isCodeGenOnly = TheDef->getValueAsBit("isCodeGenOnly");
  isPseudo = TheDef->getValueAsBit("isPseudo");
}

void CodeGenInstruction::readConstraints() {
  SmallVector<StringRef, 4> Pieces;
  SplitString(TheDef->getValueAsString("Constraints"), Pieces, ",");
  for (const StringRef Piece : Pieces)
    Operands.ParseConstraint(Piece);
}

void CodeGenInstruction::readDeprecation() {
  // A predicate or a feature that is left unset or empty deprecates nothing.
  const auto IsGiven = [&](StringRef Field) {
    const RecordVal* Value = TheDef->getValue(Field);
    return Value && Value->getValue()->isComplete() &&
           !Value->getValue()->getAsUnquotedString().empty();
  };
  if (IsGiven("ComplexDeprecationPredicate")) {
    HasComplexDeprecation = true;
    DeprecatedReason = TheDef->getValueAsString("ComplexDeprecationPredicate");
  } else if (IsGiven("DeprecatedFeatureMask")) {
    DeprecatedReason = TheDef->getValue("DeprecatedFeatureMask")->getValue()->getAsString();
  }
}

std::string CodeGenInstruction::getOpcodeName() const {
  return Namespace + "::" + TheDef->getName();
}

MVT::SimpleValueType CodeGenInstruction::HasOneImplicitDefWithKnownVT(
    const CodeGenTarget& Target) const {
  if (ImplicitDefRegs.empty())
    return MVT::Other;

  const Record* Reg = ImplicitDefRegs.front();
  if (!Reg->isSubClassOf("Register"))
    PrintFatalError(TheDef, "Instruction '" + TheDef->getName() + "' lists '" + Reg->getName() +
                                "' in Defs, which is no Register");
  const std::vector<MVT::SimpleValueType>& VTs = Target.getRegisterVTs(Reg);
  return VTs.size() == 1 ? VTs.front() : MVT::Other;
}

std::string CodeGenInstruction::FlattenAsmStringVariants(StringRef Text, unsigned Variant,
                                                         const Record* Owner) {
  std::string Result;
  for (size_t Start; (Start = findGroupStart(Text)) != StringRef::npos;) {
    const size_t End = findGroupEnd(Text, Start);
    if (End == StringRef::npos)
      PrintFatalError(Owner, "Unclosed '{' in the assembly string of '" + Owner->getName() + "'");
    Result += Text.substr(0, Start);
    Result += getAlternative(Text.slice(Start + 1, End), Variant);
    Text = Text.substr(End + 1);
  }
  Result += Text;
  return Result;
}

} // namespace vorn
