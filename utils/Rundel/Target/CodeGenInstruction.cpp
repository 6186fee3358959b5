// Reads an instruction record, and picks one variant out of an assembly string.

#include "Target/CodeGenInstruction.h"

#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

namespace vorn {

namespace {
namespace Fields {
/// The fields that every instruction is read for, looked up by their interned names.
const FieldKey AsmString("AsmString");
const FieldKey ComplexDeprecationPredicate("ComplexDeprecationPredicate");
const FieldKey Constraints("Constraints");
const FieldKey DisableEncoding("DisableEncoding");
const FieldKey Namespace("Namespace");
const FieldKey canFoldAsLoad("canFoldAsLoad");
const FieldKey hasCtrlDep("hasCtrlDep");
const FieldKey hasDelaySlot("hasDelaySlot");
const FieldKey hasExtraDefRegAllocReq("hasExtraDefRegAllocReq");
const FieldKey hasExtraSrcRegAllocReq("hasExtraSrcRegAllocReq");
const FieldKey hasNoSchedulingInfo("hasNoSchedulingInfo");
const FieldKey hasPostISelHook("hasPostISelHook");
const FieldKey hasSideEffects("hasSideEffects");
const FieldKey isAsCheapAsAMove("isAsCheapAsAMove");
const FieldKey isBarrier("isBarrier");
const FieldKey isBitcast("isBitcast");
const FieldKey isBranch("isBranch");
const FieldKey isCall("isCall");
const FieldKey isCodeGenOnly("isCodeGenOnly");
const FieldKey isCommutable("isCommutable");
const FieldKey isCompare("isCompare");
const FieldKey isConvergent("isConvergent");
const FieldKey isConvertibleToThreeAddress("isConvertibleToThreeAddress");
const FieldKey isExtractSubreg("isExtractSubreg");
const FieldKey isIndirectBranch("isIndirectBranch");
const FieldKey isInsertSubreg("isInsertSubreg");
const FieldKey isMoveImm("isMoveImm");
const FieldKey isNotDuplicable("isNotDuplicable");
const FieldKey isPredicable("isPredicable");
const FieldKey isPseudo("isPseudo");
const FieldKey isReMaterializable("isReMaterializable");
const FieldKey isRegSequence("isRegSequence");
const FieldKey isReturn("isReturn");
const FieldKey isSelect("isSelect");
const FieldKey isTerminator("isTerminator");
const FieldKey mayLoad("mayLoad");
const FieldKey mayStore("mayStore");
const FieldKey usesCustomInserter("usesCustomInserter");
} // namespace Fields
} // namespace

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
  Namespace = R->getValueAsString(Fields::Namespace);
  AsmString = R->getValueAsString(Fields::AsmString);
  readFlags();
  ImplicitDefRegs = readRegisters(R, "Defs");
  ImplicitUseRegs = readRegisters(R, "Uses");
  readConstraints();
  Operands.ProcessDisableEncoding(R->getValueAsString(Fields::DisableEncoding));
  readDeprecation();
}

/// The order of reading decides which of several bad fields is reported.
void CodeGenInstruction::readFlags() {
  isReturn = TheDef->getValueAsBit(Fields::isReturn);
  isBranch = TheDef->getValueAsBit(Fields::isBranch);
  isIndirectBranch = TheDef->getValueAsBit(Fields::isIndirectBranch);
  isCompare = TheDef->getValueAsBit(Fields::isCompare);
  isMoveImm = TheDef->getValueAsBit(Fields::isMoveImm);
  isBitcast = TheDef->getValueAsBit(Fields::isBitcast);
  isSelect = TheDef->getValueAsBit(Fields::isSelect);
  isBarrier = TheDef->getValueAsBit(Fields::isBarrier);
  isCall = TheDef->getValueAsBit(Fields::isCall);
  canFoldAsLoad = TheDef->getValueAsBit(Fields::canFoldAsLoad);
  isPredicable = Operands.isPredicable || TheDef->getValueAsBit(Fields::isPredicable);
  isConvertibleToThreeAddress = TheDef->getValueAsBit(Fields::isConvertibleToThreeAddress);
  isCommutable = TheDef->getValueAsBit(Fields::isCommutable);
  isTerminator = TheDef->getValueAsBit(Fields::isTerminator);
  isReMaterializable = TheDef->getValueAsBit(Fields::isReMaterializable);
  hasDelaySlot = TheDef->getValueAsBit(Fields::hasDelaySlot);
  usesCustomInserter = TheDef->getValueAsBit(Fields::usesCustomInserter);
  hasPostISelHook = TheDef->getValueAsBit(Fields::hasPostISelHook);
  hasCtrlDep = TheDef->getValueAsBit(Fields::hasCtrlDep);
  isNotDuplicable = TheDef->getValueAsBit(Fields::isNotDuplicable);
  isRegSequence = TheDef->getValueAsBit(Fields::isRegSequence);
  isExtractSubreg = TheDef->getValueAsBit(Fields::isExtractSubreg);
  isInsertSubreg = TheDef->getValueAsBit(Fields::isInsertSubreg);
  isConvergent = TheDef->getValueAsBit(Fields::isConvergent);
  hasNoSchedulingInfo = TheDef->getValueAsBit(Fields::hasNoSchedulingInfo);
  mayLoad = TheDef->getValueAsBitOrUnset(Fields::mayLoad, mayLoadUnset);
  mayStore = TheDef->getValueAsBitOrUnset(Fields::mayStore, mayStoreUnset);
  hasSideEffects = TheDef->getValueAsBitOrUnset(Fields::hasSideEffects, hasSideEffectsUnset);
  isAsCheapAsAMove = TheDef->getValueAsBit(Fields::isAsCheapAsAMove);
  hasExtraSrcRegAllocReq = TheDef->getValueAsBit(Fields::hasExtraSrcRegAllocReq);
  hasExtraDefRegAllocReq = TheDef->getValueAsBit(Fields::hasExtraDefRegAllocReq);
  isCodeGenOnly = TheDef->getValueAsBit(Fields::isCodeGenOnly);
  isPseudo = TheDef->getValueAsBit(Fields::isPseudo);
}

void CodeGenInstruction::readConstraints() {
  SmallVector<StringRef, 4> Pieces;
  SplitString(TheDef->getValueAsString(Fields::Constraints), Pieces, ",");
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
    DeprecatedReason = TheDef->getValueAsString(Fields::ComplexDeprecationPredicate);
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
