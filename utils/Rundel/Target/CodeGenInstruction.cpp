// Reads an instruction record, and picks one variant out of an assembly string.

#include "Target/CodeGenInstruction.h"

#include "Target/CodeGenTarget.h"
#include "Target/RepeatedField.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {

namespace {
namespace Fields {
/// The fields that every instruction is read for.
const RepeatedField AsmString("AsmString");
// This takes precedence over DeprecatedFeatureMask in readDeprecation. Both are looked up with
// find, so a record may lack them.
const RepeatedField ComplexDeprecationPredicate("ComplexDeprecationPredicate");
const RepeatedField Constraints("Constraints");
const RepeatedField Defs("Defs");
const RepeatedField DeprecatedFeatureMask("DeprecatedFeatureMask");
const RepeatedField DisableEncoding("DisableEncoding");
const RepeatedField Namespace("Namespace");
const RepeatedField Uses("Uses");
const RepeatedField canFoldAsLoad("canFoldAsLoad");
const RepeatedField hasCtrlDep("hasCtrlDep");
const RepeatedField hasDelaySlot("hasDelaySlot");
const RepeatedField hasExtraDefRegAllocReq("hasExtraDefRegAllocReq");
const RepeatedField hasExtraSrcRegAllocReq("hasExtraSrcRegAllocReq");
const RepeatedField hasNoSchedulingInfo("hasNoSchedulingInfo");
const RepeatedField hasPostISelHook("hasPostISelHook");
// Like mayLoad and mayStore, this is read through getBitOrUnset, which also records whether the
// field was left open.
const RepeatedField hasSideEffects("hasSideEffects");
const RepeatedField isAsCheapAsAMove("isAsCheapAsAMove");
const RepeatedField isBarrier("isBarrier");
const RepeatedField isBitcast("isBitcast");
const RepeatedField isBranch("isBranch");
const RepeatedField isCall("isCall");
const RepeatedField isCodeGenOnly("isCodeGenOnly");
const RepeatedField isCommutable("isCommutable");
const RepeatedField isCompare("isCompare");
const RepeatedField isConvergent("isConvergent");
const RepeatedField isConvertibleToThreeAddress("isConvertibleToThreeAddress");
const RepeatedField isExtractSubreg("isExtractSubreg");
const RepeatedField isIndirectBranch("isIndirectBranch");
const RepeatedField isInsertSubreg("isInsertSubreg");
const RepeatedField isMoveImm("isMoveImm");
const RepeatedField isNotDuplicable("isNotDuplicable");
// This is not the only source of the flag: the operand list can make an instruction predicable
// too.
const RepeatedField isPredicable("isPredicable");
const RepeatedField isPseudo("isPseudo");
const RepeatedField isReMaterializable("isReMaterializable");
const RepeatedField isRegSequence("isRegSequence");
const RepeatedField isReturn("isReturn");
const RepeatedField isSelect("isSelect");
const RepeatedField isTerminator("isTerminator");
const RepeatedField mayLoad("mayLoad");
const RepeatedField mayStore("mayStore");
const RepeatedField usesCustomInserter("usesCustomInserter");
} // namespace Fields
} // namespace

namespace {

// The order of the list is kept, which matters because HasOneImplicitDefWithKnownVT looks at the
// first register. Elements only have to be records here; whether one is a Register is checked
// there. An empty list gives an empty vector.
std::vector<const Record*> readRegisters(const Record* R, const RepeatedField& Field) {
  const ListInit* List = Field.getList(R);
  // The elements are checked up front so that the usual case can convert them directly.
  if (!std::ranges::all_of(*List, [](const Init* Element) { return isa<DefInit>(Element); })) {
    // The record's query reports the element that is no record.
    const std::vector<Record*> Registers = R->getValueAsListOfDefs(Field.getKey());
    return {Registers.begin(), Registers.end()};
  }
  std::vector<const Record*> Registers;
  Registers.reserve(List->size());
  for (const Init* Element : *List)
    Registers.push_back(cast<DefInit>(Element)->getDef());
  return Registers;
}

/// The position of the first brace that opens a group of variants, or npos.
size_t findGroupStart(StringRef Text) {
  // A brace after "$" belongs to an operand reference such as "${size}", and one after a backslash
  // is literal text. In "ld${size} {a|b}" the brace at 3 is passed over and 10 is returned. The
  // test for position 0 keeps the look-back inside the text.
  size_t At = Text.find('{');
  while (At != StringRef::npos && At != 0 && (Text[At - 1] == '$' || Text[At - 1] == '\\'))
    At = Text.find('{', At + 1);
  return At;
}

/// The position of the brace that closes the group opened at `Start`, or npos.
size_t findGroupEnd(StringRef Text, size_t Start) {
  // The count starts at 1 for the brace at Start. In "{a${x}|b}" the inner pair raises it to 2 and
  // lowers it back to 1, so the last brace is the one returned.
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
  // Each step drops one alternative from the front. For "a|b|c" and variant 1 the rest is "b|c",
  // which gives "b". A variant past the last alternative runs into empty text and yields an empty
  // string, not an error. The result is a view into the group.
  for (; Variant != 0 && !Group.empty(); --Variant)
    Group = Group.split('|').second;
  return Group.split('|').first;
}

} // namespace

// The operand list is built in the initializer list, before the body runs, and the body relies on
// it: readFlags takes isPredicable from it, and the constraints and DisableEncoding strings refer
// to its operands.
CodeGenInstruction::CodeGenInstruction(const Record* R,
                                       CGIOperandList::RecordDescriptions* KnownOperands)
    : TheDef(R), Operands(R, KnownOperands) {
  Namespace = Fields::Namespace.getString(R);
  // The string is stored with its variant groups still in place; FlattenAsmStringVariants picks
  // one on request.
  AsmString = Fields::AsmString.getString(R);
  readFlags();
  ImplicitDefRegs = readRegisters(R, Fields::Defs);
  ImplicitUseRegs = readRegisters(R, Fields::Uses);
  readConstraints();
  Operands.ProcessDisableEncoding(Fields::DisableEncoding.getString(R));
  readDeprecation();
}

/// The order of reading decides which of several bad fields is reported.
void CodeGenInstruction::readFlags() {
  isReturn = Fields::isReturn.getBit(TheDef);
  isBranch = Fields::isBranch.getBit(TheDef);
  isIndirectBranch = Fields::isIndirectBranch.getBit(TheDef);
  isCompare = Fields::isCompare.getBit(TheDef);
  isMoveImm = Fields::isMoveImm.getBit(TheDef);
  isBitcast = Fields::isBitcast.getBit(TheDef);
  isSelect = Fields::isSelect.getBit(TheDef);
  isBarrier = Fields::isBarrier.getBit(TheDef);
  isCall = Fields::isCall.getBit(TheDef);
  canFoldAsLoad = Fields::canFoldAsLoad.getBit(TheDef);
  // When the operands already make the instruction predicable, the record's own field is not read
  // at all.
  isPredicable = Operands.isPredicable || Fields::isPredicable.getBit(TheDef);
  isConvertibleToThreeAddress = Fields::isConvertibleToThreeAddress.getBit(TheDef);
  isCommutable = Fields::isCommutable.getBit(TheDef);
  isTerminator = Fields::isTerminator.getBit(TheDef);
  isReMaterializable = Fields::isReMaterializable.getBit(TheDef);
  hasDelaySlot = Fields::hasDelaySlot.getBit(TheDef);
  usesCustomInserter = Fields::usesCustomInserter.getBit(TheDef);
  hasPostISelHook = Fields::hasPostISelHook.getBit(TheDef);
  hasCtrlDep = Fields::hasCtrlDep.getBit(TheDef);
  isNotDuplicable = Fields::isNotDuplicable.getBit(TheDef);
  isRegSequence = Fields::isRegSequence.getBit(TheDef);
  isExtractSubreg = Fields::isExtractSubreg.getBit(TheDef);
  isInsertSubreg = Fields::isInsertSubreg.getBit(TheDef);
  isConvergent = Fields::isConvergent.getBit(TheDef);
  hasNoSchedulingInfo = Fields::hasNoSchedulingInfo.getBit(TheDef);
  // These three flags also fill an "Unset" marker, so that later inference can tell an explicit 0
  // from a field left open.
  mayLoad = Fields::mayLoad.getBitOrUnset(TheDef, mayLoadUnset);
  mayStore = Fields::mayStore.getBitOrUnset(TheDef, mayStoreUnset);
  hasSideEffects = Fields::hasSideEffects.getBitOrUnset(TheDef, hasSideEffectsUnset);
  isAsCheapAsAMove = Fields::isAsCheapAsAMove.getBit(TheDef);
  hasExtraSrcRegAllocReq = Fields::hasExtraSrcRegAllocReq.getBit(TheDef);
  hasExtraDefRegAllocReq = Fields::hasExtraDefRegAllocReq.getBit(TheDef);
  isCodeGenOnly = Fields::isCodeGenOnly.getBit(TheDef);
  isPseudo = Fields::isPseudo.getBit(TheDef);
}

void CodeGenInstruction::readConstraints() {
  SmallVector<StringRef, 4> Pieces;
  // Each comma-separated piece is a constraint of its own, and the pieces are applied in the order
  // written. "$a = $b,@earlyclobber $c" is handed over as a tie and then an early clobber.
  SplitString(Fields::Constraints.getString(TheDef), Pieces, ",");
  for (const StringRef Piece : Pieces)
    Operands.ParseConstraint(Piece);
}

void CodeGenInstruction::readDeprecation() {
  // A predicate or a feature that is left unset or empty deprecates nothing.
  const auto IsGiven = [&](const RepeatedField& Field) {
    // Three things count as not given: a missing field, an incomplete value and an empty text. The
    // unquoted form is needed for the last, because an empty string printed with its quotes would
    // not be empty.
    const RecordVal* Value = Field.find(TheDef);
    return Value && Value->getValue()->isComplete() &&
           !Value->getValue()->getAsUnquotedString().empty();
  };
  // The predicate wins if both fields are given, and the feature mask is then ignored.
  // HasComplexDeprecation tells users of DeprecatedReason which of the two it holds.
  if (IsGiven(Fields::ComplexDeprecationPredicate)) {
    HasComplexDeprecation = true;
    DeprecatedReason = Fields::ComplexDeprecationPredicate.getString(TheDef);
  } else if (IsGiven(Fields::DeprecatedFeatureMask)) {
    // The mask is taken in its printed form rather than read as a string field.
    DeprecatedReason = Fields::DeprecatedFeatureMask.find(TheDef)->getValue()->getAsString();
  }
}

std::string CodeGenInstruction::getOpcodeName() const {
  // With the namespace "TargetOpcode" and a record named COPY this gives "TargetOpcode::COPY".
  return Namespace + "::" + TheDef->getName();
}

MVT::SimpleValueType CodeGenInstruction::HasOneImplicitDefWithKnownVT(
    const CodeGenTarget& Target) const {
  // MVT::Other stands for no usable answer, both without implicit definitions and for a register
  // with several types.
  if (ImplicitDefRegs.empty())
    return MVT::Other;

  // Further implicit definitions are ignored. The class is checked before the target is asked for
  // types, because readRegisters accepts any record.
  const Record* Reg = ImplicitDefRegs.front();
  if (!Reg->isSubClassOf("Register"))
    PrintFatalError(TheDef, "Instruction '" + TheDef->getName() + "' lists '" + Reg->getName() +
                                "' in Defs, which is no Register");
  const std::vector<MVT::SimpleValueType>& VTs = Target.getRegisterVTs(Reg);
  return VTs.size() == 1 ? VTs.front() : MVT::Other;
}

// The text is consumed from the left, one group per round. For "add{l|q} $x" and variant 1, Start
// is 3 and End is 7, so "add" and "q" are appended and " $x" remains. Text without groups is
// copied unchanged.
std::string CodeGenInstruction::FlattenAsmStringVariants(StringRef Text, unsigned Variant,
                                                         const Record* Owner) {
  std::string Result;
  for (size_t Start; (Start = findGroupStart(Text)) != StringRef::npos;) {
    const size_t End = findGroupEnd(Text, Start);
    if (End == StringRef::npos)
      PrintFatalError(Owner, "Unclosed '{' in the assembly string of '" + Owner->getName() + "'");
    Result += Text.substr(0, Start);
    // The chosen alternative goes straight into the result and is not scanned again, so a group
    // nested inside it is not expanded.
    Result += getAlternative(Text.slice(Start + 1, End), Variant);
    // Continuing behind the closing brace shortens the text in every round, which ends the loop.
    Text = Text.substr(End + 1);
  }
  Result += Text;
  return Result;
}

} // namespace vorn
