// Builds an instruction's operand list from its two dags, and resolves the operand references in
// its constraint and encoding strings.

#include "Target/CGIOperandList.h"

#include "Target/RepeatedField.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {
namespace Fields {
/// The fields of instructions and of their operands read here.
const RepeatedField EncoderMethod("EncoderMethod");
const RepeatedField InOperandList("InOperandList");
const RepeatedField MIOperandInfo("MIOperandInfo");
const RepeatedField OperandNamespace("OperandNamespace");
const RepeatedField OperandType("OperandType");
const RepeatedField OutOperandList("OutOperandList");
const RepeatedField PrintMethod("PrintMethod");
const RepeatedField RegClass("RegClass");
} // namespace Fields

constexpr StringRef Blanks = " \t";

StringRef skipBlanks(StringRef Text) { return Text.substr(Text.find_first_not_of(Blanks)); }

/// The dag in `Field`, whose operator must be the def named `Operator`.
const DagInit* readOperandDag(const Record* R, const RepeatedField& Field, StringRef Operator,
                              StringRef Direction) {
  const DagInit* Dag = Field.getDag(R);
  const Record* Head = getDefOrNull(Dag->getOperator());
  if (!Head || Head->getName() != Operator)
    PrintFatalError(R->getName() + (Head ? ": invalid def name for " : ": invalid ") + Direction +
                    " list: use '" + Operator + "'");
  return Dag;
}

/// Reads the fields that `Operand` and `RegisterOperand` have in common.
void readMethodAndType(CGIOperandList::OperandInfo& Op) {
  const Record* Rec = Op.OperandRec;
  Op.PrintMethod = Fields::PrintMethod.getString(Rec);
  const std::string& Type = Fields::OperandType.getString(Rec);
  // Interned: each operand that the record makes shares the text.
  Op.OperandType =
      StringInit::get(Fields::OperandNamespace.getString(Rec) + "::" + Type)->getValue();
}

} // namespace

const Record* stripRegisterOperand(const Record* R) {
  return R->isSubClassOf("RegisterOperand") ? Fields::RegClass.getDef(R) : R;
}

bool isZeroReg(const Record* R) { return R->getName() == "zero_reg"; }

unsigned CGIOperandList::OperandInfo::getNumSubOperands() const {
  return MIOperandInfo ? MIOperandInfo->getNumArgs() : 0;
}

const Record* CGIOperandList::OperandInfo::getSubOperandRecord(unsigned SubIndex) const {
  const Record* Part = getDefOrNull(MIOperandInfo->getArg(SubIndex));
  if (!Part)
    PrintFatalError(OperandRec, "MIOperandInfo argument #" + Twine(SubIndex) + " of '" +
                                    OperandRec->getName() + "' is not a record");
  return Part;
}

CGIOperandList::CGIOperandList(const Record* R, RecordDescriptions* Known) : TheDef(R) {
  const DagInit* Outputs = readOperandDag(R, Fields::OutOperandList, "outs", "output");
  const DagInit* Inputs = readOperandDag(R, Fields::InOperandList, "ins", "input");
  NumDefs = Outputs->getNumArgs();
  OperandList.reserve(NumDefs + Inputs->getNumArgs());
  RecordDescriptions OwnRecords;
  RecordDescriptions& Records = Known ? *Known : OwnRecords;
  addOperands(Outputs, 0, Records);
  addOperands(Inputs, NumDefs, Records);
}

void CGIOperandList::addOperands(const DagInit* Dag, unsigned FirstPosition,
                                 RecordDescriptions& Known) {
  for (unsigned I = 0; I != Dag->getNumArgs(); ++I) {
    const Record* Rec = getDefOrNull(Dag->getArg(I));
    if (!Rec)
      PrintFatalError("Illegal operand for the '" + TheDef->getName() + "' instruction!");
    const auto [Entry, IsNew] = Known.try_emplace(Rec);
    if (IsNew)
      Entry->second = describeRecord(Rec);
    const RecordDescription& Description = Entry->second;
    if (!Description.MakesEntry) {
      isVariadic = true;
      continue;
    }
    isPredicable |= Description.IsPredicate;
    hasOptionalDef |= Description.IsOptionalDef;

    const std::string& Name = Dag->getArgName(I);
    if (unsigned Earlier; Name.empty() || hasOperandNamed(Name, Earlier))
      PrintFatalError(
          "In instruction '" + TheDef->getName() + "', operand #" + Twine(FirstPosition + I) +
          (Name.empty() ? " has no name!" : " has the same name as a previous operand!"));

    const unsigned FirstMIOperand = getNumFlatOperands();
    OperandInfo& Op = OperandList.emplace_back(Description.Operand);
    Op.Name = Name;
    Op.FirstMIOperand = FirstMIOperand;
  }
}

/// The errors name the instruction whose operand brought the record in first.
CGIOperandList::RecordDescription CGIOperandList::describeRecord(const Record* Rec) const {
  RecordDescription Description;
  OperandInfo& Op = Description.Operand;
  Op.OperandRec = Rec;
  if (Rec->isSubClassOf("RegisterOperand")) {
    readMethodAndType(Op);
  } else if (Rec->isSubClassOf("Operand")) {
    readMethodAndType(Op);
    Op.EncoderMethod = Fields::EncoderMethod.getString(Rec);

    Op.MIOperandInfo = Fields::MIOperandInfo.getDag(Rec);
    const Record* Head = getDefOrNull(Op.MIOperandInfo->getOperator());
    if (!Head || Head->getName() != "ops")
      PrintFatalError("Bad value for MIOperandInfo in operand '" + Rec->getName() + "'\n");
    Op.MINumOperands = std::max(1u, Op.getNumSubOperands());

    Description.IsPredicate = Rec->isSubClassOf("PredicateOp");
    Description.IsOptionalDef = !Description.IsPredicate && Rec->isSubClassOf("OptionalDefOperand");
  } else if (Rec->getName() == "variable_ops") {
    Description.MakesEntry = false;
  } else if (Rec->isSubClassOf("RegisterClass")) {
    Op.OperandType = "MCOI::OPERAND_REGISTER";
  } else if (Rec->isSubClassOf("PointerLikeRegClass") || Rec->isSubClassOf("unknown_class")) {
    Op.OperandType = "MCOI::OPERAND_UNKNOWN";
  } else {
    PrintFatalError("Unknown operand class '" + Rec->getName() + "' in '" + TheDef->getName() +
                    "' instruction!");
  }
  Op.Constraints.resize(Op.MINumOperands);
  return Description;
}

bool CGIOperandList::hasOperandNamed(StringRef Name, unsigned& Index) const {
  const auto Found =
      std::ranges::find_if(OperandList, [&](const OperandInfo& Op) { return Op.Name == Name; });
  if (Found == end())
    return false;
  Index = Found - begin();
  return true;
}

unsigned CGIOperandList::getOperandNamed(StringRef Name) const {
  unsigned Index;
  if (!hasOperandNamed(Name, Index))
    PrintFatalError("'" + TheDef->getName() + "' does not have an operand named '$" + Name + "'!");
  return Index;
}

CGIOperandList::SubOperand CGIOperandList::ParseOperandName(StringRef Op,
                                                            bool AllowWholeOperand) const {
  const std::string& InstName = TheDef->getName();
  if (!Op.starts_with('$'))
    PrintFatalError(InstName + ": Illegal operand name: '" + Op + "'");

  const auto [Name, SubName] = Op.drop_front().split('.');
  if (Op.contains('.') && SubName.empty())
    PrintFatalError(InstName + ": illegal empty suboperand name in '" + Op + "'");
  if (Name.empty())
    PrintFatalError(TheDef, InstName + ": illegal empty operand name in '" + Op + "'");

  const unsigned Index = getOperandNamed(Name);
  const OperandInfo& Info = OperandList[Index];
  if (SubName.empty()) {
    if (Info.MINumOperands > 1 && !AllowWholeOperand)
      PrintFatalError(InstName + ": Illegal to refer to whole operand part of complex operand '" +
                      Op + "'");
    return {Index, 0};
  }

  for (unsigned SubIndex = 0; SubIndex != Info.getNumSubOperands(); ++SubIndex)
    if (Info.MIOperandInfo->getArgName(SubIndex) == SubName)
      return {Index, SubIndex};
  PrintFatalError(InstName + ": unknown suboperand name in '" + Op + "'");
}

CGIOperandList::SubOperand CGIOperandList::getSubOperandNumber(unsigned Flat) const {
  const auto Holder = std::ranges::partition_point(OperandList, [&](const OperandInfo& Op) {
    return Op.FirstMIOperand + Op.MINumOperands <= Flat;
  });
  assert(Holder != end() && "Invalid flat operand #");
  return {Holder - begin(), Flat - Holder->FirstMIOperand};
}

bool CGIOperandList::isFlatOperandNotEmitted(unsigned Flat) const {
  const auto [Index, SubIndex] = getSubOperandNumber(Flat);
  const std::vector<bool>& DoNotEncode = OperandList[Index].DoNotEncode;
  return SubIndex < DoNotEncode.size() && DoNotEncode[SubIndex];
}

void CGIOperandList::ProcessDisableEncoding(StringRef DisableEncoding) {
  SmallVector<StringRef, 4> References;
  SplitString(DisableEncoding, References, " ,\t");
  for (const StringRef Reference : References) {
    const auto [Index, SubIndex] = ParseOperandName(Reference, false);
    std::vector<bool>& DoNotEncode = OperandList[Index].DoNotEncode;
    if (DoNotEncode.size() <= SubIndex)
      DoNotEncode.resize(SubIndex + 1);
    DoNotEncode[SubIndex] = true;
  }
}

void CGIOperandList::ParseConstraint(StringRef Piece) {
  const auto [FirstWord, Rest] = getToken(Piece, Blanks);
  if (FirstWord != "@earlyclobber")
    return parseTie(Piece);

  const StringRef Reference = skipBlanks(Rest);
  if (Reference.empty())
    PrintFatalError("Illegal format for @earlyclobber constraint: '" + Piece + "'");
  constrain(ParseOperandName(Reference, false), Reference, ConstraintInfo::getEarlyClobber());
}

void CGIOperandList::parseTie(StringRef Piece) {
  if (!Piece.contains('='))
    PrintFatalError(TheDef, TheDef->getName() + ": constraint '" + Piece +
                                "' is neither a tie nor @earlyclobber");

  // Only a blank ends the first reference, and only the end of the piece the second.
  const auto [Left, Right] = skipBlanks(Piece).split('=');
  const size_t FirstEnd = Left.find_first_of(Blanks);
  const StringRef FirstReference = Left.substr(0, FirstEnd);
  const StringRef SecondReference = skipBlanks(Right);
  if (FirstEnd == StringRef::npos || SecondReference.empty())
    PrintFatalError("Illegal format for tied-to constraint: '" + Piece + "'");

  const SubOperand First = ParseOperandName(FirstReference, false);
  const SubOperand Second = ParseOperandName(SecondReference, false);
  if (First > Second)
    constrain(First, FirstReference, ConstraintInfo::getTied(getFlatOperandNumber(Second)));
  else
    constrain(Second, SecondReference, ConstraintInfo::getTied(getFlatOperandNumber(First)));
}

void CGIOperandList::constrain(SubOperand Op, StringRef Reference, ConstraintInfo Constraint) {
  ConstraintInfo& Slot = OperandList[Op.first].Constraints[Op.second];
  if (!Slot.isNone())
    PrintFatalError("Operand '" + Reference + "' cannot have multiple constraints!");
  Slot = Constraint;
}

} // namespace vorn
