// Connects the operands of a statement with those of the machine instruction.

#include "Asm/MatchableInfo.h"

#include "Asm/AsmMatcherInfo.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {

using OperandInfo = CGIOperandList::OperandInfo;

/// The machine operand that a simple operand copies. Ties of sub-operands do not count.
std::optional<unsigned> getTie(const OperandInfo& Operand) {
  if (Operand.MINumOperands != 1 || !Operand.Constraints[0].isTied())
    return std::nullopt;
  return Operand.Constraints[0].getTiedOperand();
}

/// Whether a statement has one operand for each sub-operand.
bool isParsedInParts(const OperandInfo& Operand) {
  return Operand.MINumOperands > 1 &&
         Operand.OperandRec->getValueAsDef("ParserMatchClass")->getValueAsString("Name") == "Imm";
}

/// The name in one side of a two-operand alias constraint.
StringRef parseConstraintName(StringRef Side, const MatchableInfo& Owner) {
  if (!Side.contains('$'))
    Owner.fail("expected '$' prefix on asm operand name");
  const StringRef Name = Side.split('$').second;
  return Name.substr(0, Name.find_first_of(" \t"));
}

[[noreturn]] void reportUnknownOperand(const MatchableInfo& Owner, StringRef Name) {
  Owner.fail("error: unable to find operand: '" + Name + "'");
}

} // namespace

std::optional<StringRef> MatchableInfo::AsmOperand::getReferencedName() const {
  const StringRef Text = Token;
  if (Text.size() < 2 || Text[0] != '$' || isDigit(Text[1]))
    return std::nullopt;
  return Text[1] == '{' ? Text.slice(2, Text.size() - 1) : Text.drop_front();
}

std::optional<unsigned> MatchableInfo::findAsmOperandNamed(StringRef Name) const {
  // The empty name would find literal text.
  const auto Found = std::ranges::find(AsmOperands, Name, &AsmOperand::SrcOpName);
  if (Name.empty() || Found == AsmOperands.end())
    return std::nullopt;
  return Found - AsmOperands.begin();
}

void MatchableInfo::bindOperands(AsmMatcherInfo& Info) {
  // Binding one operand may insert further ones after it.
  for (unsigned Index = 0; Index != AsmOperands.size(); ++Index) {
    AsmOperand& Op = AsmOperands[Index];
    const std::optional<StringRef> Name = Op.getReferencedName();
    if (Op.SingletonReg)
      Op.Class = Info.RegisterClasses.at(Op.SingletonReg);
    else if (!Name)
      Op.Class = &Info.getTokenClass(Op.Token, TheDef);
    else if (isAlias())
      buildAliasOperandReference(Info, *Name, Op);
    else
      buildInstructionOperandReference(Info, *Name, Index);
  }

  if (isAlias())
    buildAliasResultOperands();
  else
    buildInstructionResultOperands();
}

void MatchableInfo::buildInstructionOperandReference(AsmMatcherInfo& Info, StringRef Name,
                                                     unsigned Index) {
  const CGIOperandList& Operands = ResultInst->Operands;
  unsigned OperandIndex;
  if (!Operands.hasOperandNamed(Name, OperandIndex))
    reportUnknownOperand(*this, Name);
  const OperandInfo& Operand = Operands[OperandIndex];

  if (AsmOperands[Index].SubOpIdx == -1 && isParsedInParts(Operand)) {
    const AsmOperand Whole = AsmOperands[Index];
    AsmOperands.insert(AsmOperands.begin() + Index, Operand.MINumOperands - 1, Whole);
    for (unsigned Sub = 0; Sub != Operand.MINumOperands; ++Sub)
      AsmOperands[Index + Sub].SubOpIdx = Sub;
  }

  AsmOperand& Op = AsmOperands[Index];
  Op.Class = &Info.getOperandClass(Op.SubOpIdx == -1 ? Operand.OperandRec
                                                     : Operand.getSubOperandRecord(Op.SubOpIdx));
  Op.SrcOpName = Operand.Name;

  // What is written for a tied operand goes into the earlier one, from which it is copied.
  if (const std::optional<unsigned> Tie = getTie(Operand)) {
    const auto [Holder, Sub] = Operands.getSubOperandNumber(*Tie);
    Op.SrcOpName = Operands[Holder].Name;
    Op.SubOpIdx = Sub;
  }
}

void MatchableInfo::buildAliasOperandReference(AsmMatcherInfo& Info, StringRef Name,
                                               AsmOperand& Op) const {
  for (size_t Index = 0; Index != Alias->ResultOperands.size(); ++Index) {
    const CodeGenInstAlias::ResultOperand& Result = Alias->ResultOperands[Index];
    if (!Result.isRecord() || Result.getName() != Name)
      continue;
    // The alias may accept less than the instruction does, so its own type counts.
    Op.Class = &Info.getOperandClass(Result.getRecord());
    Op.SrcOpName = Result.getName();
    Op.SubOpIdx = Alias->ResultInstOperandIndex[Index].second;
    return;
  }
  reportUnknownOperand(*this, Name);
}

void MatchableInfo::buildInstructionResultOperands() {
  for (const OperandInfo& Operand : ResultInst->Operands) {
    const std::optional<unsigned> Source = findAsmOperandNamed(Operand.Name);
    if (const std::optional<unsigned> Tie = getTie(Operand))
      ResOperands.push_back(TiedOperand{*Tie});
    else if (!Source)
      ResOperands.push_back(ImmOperand{0}); // One placeholder, however many parts the operand has.
    else if (AsmOperands[*Source].SubOpIdx == -1)
      ResOperands.push_back(RenderAsmOperand{*Source, Operand.MINumOperands});
    else
      renderSubOperands(Operand, *Source);
  }
}

/// Fills the parts of `Operand` from the asm operands that begin at `First`.
void MatchableInfo::renderSubOperands(const OperandInfo& Operand, unsigned First) {
  for (unsigned Sub = 0; Sub != Operand.MINumOperands; ++Sub) {
    const unsigned Index = First + Sub;
    if (Index == AsmOperands.size() || AsmOperands[Index].SrcOpName != Operand.Name ||
        AsmOperands[Index].SubOpIdx != static_cast<int>(Sub))
      fail("operand '" + *AsmOperands[First].getReferencedName() +
           "' is tied to a sub-operand that the asm string does not spell out");
    ResOperands.push_back(RenderAsmOperand{Index, 1});
  }
}

void MatchableInfo::buildAliasResultOperands() {
  const auto& Filled = Alias->ResultInstOperandIndex;
  unsigned Next = 0;
  for (unsigned Index = 0; Index != ResultInst->Operands.size(); ++Index) {
    if (const std::optional<unsigned> Tie = getTie(ResultInst->Operands[Index]))
      ResOperands.push_back(TiedOperand{*Tie});
    for (; Next != Filled.size() && Filled[Next].first == Index; ++Next)
      ResOperands.push_back(getAliasResultOperand(Next));
  }
}

MatchableInfo::ResOperand MatchableInfo::getAliasResultOperand(unsigned Index) const {
  const CodeGenInstAlias::ResultOperand& Result = Alias->ResultOperands[Index];
  if (Result.isImm())
    return ImmOperand{Result.getImm()};
  if (Result.isReg())
    return RegOperand{Result.getRegister()};

  const auto [OperandIndex, Sub] = Alias->ResultInstOperandIndex[Index];
  const OperandInfo& Operand = ResultInst->Operands[OperandIndex];
  for (unsigned Source = 0; Source != AsmOperands.size(); ++Source)
    if (AsmOperands[Source].SrcOpName == Result.getName() && AsmOperands[Source].SubOpIdx == Sub)
      return RenderAsmOperand{Source, Sub == -1 ? Operand.MINumOperands : 1};
  fail("Instruction '" + TheDef->getName() + "' has operand '" + Operand.Name +
       "' that doesn't appear in asm string!");
}

unsigned MatchableInfo::findConstraintOperand(StringRef Name, StringRef Role) const {
  const std::optional<unsigned> Index = findAsmOperandNamed(Name);
  if (!Index)
    fail("unknown " + Role + " two-operand alias operand '" + Name + "'.");
  return *Index;
}

void MatchableInfo::makeTwoOperandAlias(StringRef Constraint) {
  const auto [Left, Right] = Constraint.split('=');
  if (Right.empty())
    fail("missing '=' in two-operand alias constraint");
  const StringRef DroppedName = parseConstraintName(Left, *this);
  const StringRef KeptName = parseConstraintName(Right, *this);
  const unsigned Dropped = findConstraintOperand(DroppedName, "source");
  const unsigned Kept = findConstraintOperand(KeptName, "destination");

  // Ties count machine operands, of which none goes away.
  AsmOperands.erase(AsmOperands.begin() + Dropped);
  for (ResOperand& Result : ResOperands) {
    auto* Render = std::get_if<RenderAsmOperand>(&Result);
    if (!Render)
      continue;
    if (Render->AsmOperandNum == Dropped)
      Render->AsmOperandNum = Kept;
    if (Render->AsmOperandNum > Dropped)
      --Render->AsmOperandNum;
  }
}

} // namespace vorn
