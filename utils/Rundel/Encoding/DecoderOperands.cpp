// Finds the bits of each operand in an instruction's word, and spells the code that decodes them.

#include "Encoding/DecoderOperands.h"

#include "Encoding/InstBits.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <climits>

#define DEBUG_TYPE "decoder-emitter"

namespace vorn {
namespace {

/// The "DecoderMethod" of an operand type; empty if it has none that is a string.
StringRef getDecoderMethod(const Record* Type) {
  const RecordVal* Field = Type->getValue("DecoderMethod");
  return Field ? getTextOrEmpty(Field->getValue()) : "";
}

/// A step, still without slices, for an operand type that is no `RegisterOperand`.
OperandInfo describeType(const Record* Type) {
  OperandInfo Info;
  if (Type->isSubClassOf("RegisterClass")) {
    checkCppIdentifier(Type->getName(), Type, "register class");
    Info.Decoder = "Decode" + Type->getName() + "RegisterClass";
  } else if (Type->isSubClassOf("PointerLikeRegClass"))
    Info.Decoder = "DecodePointerLikeRegClass" + utostr(Type->getValueAsInt("RegClassKind"));
  else
    Info.Decoder = getDecoderMethod(Type);

  // A plain immediate is never refused, whatever its type says.
  if (const RecordVal* Field = Type->getValue("hasCompleteDecoder"); Field && !Info.Decoder.empty())
    Info.IsComplete = getFixedBit(Field->getValue()).value_or(true);
  return Info;
}

/// The flat operand that the first tied sub-operand of `Op` is tied to.
std::optional<unsigned> getFirstTie(const CGIOperandList::OperandInfo& Op) {
  const auto Tie = std::ranges::find_if(Op.Constraints, &CGIOperandList::ConstraintInfo::isTied);
  return Tie == Op.Constraints.end() ? std::nullopt : std::optional(Tie->getTiedOperand());
}

/// Finds the bits of each operand of one instruction, by position, by name or through a tie.
class OperandAnalysis {
public:
  OperandAnalysis(const CodeGenInstruction& Inst, const BitsInit* Bits);

  void assignPositionalFields(const Record* InstructionSet);
  OperandInfoList collectSteps() const;

private:
  /// What is known about an operand before its turn comes.
  struct OperandState {
    std::optional<unsigned> TiePartner;
    OperandInfoList Positional;   ///< A step for each field that was assigned by position.
    bool DecodesAllParts = false; ///< Its own decoder also adds the operands tied to it.
  };

  void addPositionalField(StringRef FieldName, unsigned Flat, SmallVector<FieldSlice, 2> Slices);
  void addOperandSteps(unsigned Index, OperandInfoList& Steps) const;
  const OperandInfo* findTiedStep(unsigned Index, unsigned Partner) const;
  void addNamedStep(const Record* Type, StringRef Name, StringRef PartnerName,
                    OperandInfoList& Steps) const;

  const Record* Def;
  const CGIOperandList& Operands;
  ArrayRef<const Init*> Bits;
  BitReferences References;
  std::vector<OperandState> States; ///< By operand index.
};

OperandAnalysis::OperandAnalysis(const CodeGenInstruction& Inst, const BitsInit* Bits)
    : Def(Inst.TheDef),
      Operands(Inst.Operands),
      Bits(Bits->getBits()),
      References(this->Bits),
      States(Operands.size()) {
  for (unsigned Index = 0; Index != Operands.size(); ++Index) {
    if (const std::optional<unsigned> Tie = getFirstTie(Operands[Index])) {
      const unsigned Partner = Operands.getSubOperandNumber(*Tie).first;
      States[Index].TiePartner = Partner;
      States[Partner].TiePartner = Index;
    }
  }
}

/// The bits of a field that the decoder reads by position: the first run of bits that refer to
/// it, as the description numbers them, read as a plain number whose bit 0 is the lowest bit of
/// the field in the run. On a little-endian target the description counts from the other end of
/// the word, so the run is read in the order of the field's own bits, as the encoder writes them:
/// a field written top bit first lies in the word as a plain number, one written the other way
/// round lies reversed.
SmallVector<FieldSlice, 2> getPositionalSlices(const BitReferences& References,
                                               ArrayRef<const Init*> Bits, const StringInit* Var,
                                               bool IsReversed) {
  const ArrayRef<const StringInit*> Names = References.getNames();
  if (!IsReversed) {
    const auto First = std::ranges::find(Names, Var);
    const unsigned Width =
        std::find_if(First, Names.end(), [&](const StringInit* Other) { return Other != Var; }) -
        First;
    return {{static_cast<unsigned>(First - Names.begin()), Width, 0}};
  }
  // Some bit refers to the field.
  unsigned Top = Names.size() - 1;
  while (Names[Top] != Var)
    --Top;
  unsigned Bottom = Top;
  while (Bottom != 0 && Names[Bottom - 1] == Var)
    --Bottom;
  SmallVector<FieldSlice, 2> Slices;
  unsigned Lowest = UINT_MAX;
  for (unsigned Position = Bottom; Position <= Top; ++Position) {
    const unsigned FieldBit = References.getFieldBits()[Position];
    Lowest = std::min(Lowest, FieldBit);
    if (!Slices.empty() &&
        (isa<VarInit>(Bits[Position]) || FieldBit == Slices.back().Offset + Slices.back().Width))
      ++Slices.back().Width;
    else
      Slices.push_back({Position, 1, FieldBit});
  }
  for (FieldSlice& Slice : Slices)
    Slice.Offset -= Lowest;
  return Slices;
}

void OperandAnalysis::assignPositionalFields(const Record* InstructionSet) {
  PositionalOperands Positional(Operands, InstructionSet);
  const bool IsReversed = InstructionSet->getValueAsBit("isLittleEndianEncoding");
  for (const RecordVal& Field : Def->getValues()) {
    const std::string& Name = Field.getName();
    if (unsigned Index; !isOperandField(Field) || Operands.hasOperandNamed(Name, Index))
      continue;
    const StringInit* Var = References.find(Name);
    if (!Var)
      continue;
    SmallVector<FieldSlice, 2> Slices = getPositionalSlices(References, Bits, Var, IsReversed);

    const std::optional<unsigned> Flat = Positional.next();
    if (!Flat)
      PrintFatalError(Def, "no operand for positional field '" + Name + "'");
    addPositionalField(Name, *Flat, std::move(Slices));
  }
}

void OperandAnalysis::addPositionalField(StringRef FieldName, unsigned Flat,
                                         SmallVector<FieldSlice, 2> Slices) {
  const auto [Index, SubIndex] = Operands.getSubOperandNumber(Flat);
  const CGIOperandList::OperandInfo& Op = Operands[Index];
  DEBUG(dbgs() << "Numbered operand mapping for " << Def->getName() << ": " << Op.Name << '('
               << Index << ", " << SubIndex << ") => " << FieldName << '\n');

  const unsigned NumParts = Op.getNumSubOperands();
  const Record* Type = Op.OperandRec;
  if (getDecoderMethod(Type).empty() && NumParts != 0)
    Type = getDefOrNull(Op.MIOperandInfo->getArg(SubIndex));
  if (!Type)
    PrintFatalError(Def, "operand '" + Op.Name + "' is not a record");
  Type = stripRegisterOperand(Type);

  OperandState& State = States[Index];
  State.Positional.emplace_back(describeType(Type)).Slices = std::move(Slices);
  State.DecodesAllParts |= NumParts > 1 && !getDecoderMethod(Type).empty();
}

OperandInfoList OperandAnalysis::collectSteps() const {
  OperandInfoList Steps;
  unsigned Index = 0;
  for (const StringRef List : {"OutOperandList", "InOperandList"}) {
    for (const auto [Arg, Name] : Def->getValueAsDag(List)->getNamedArgs()) {
      const Record* Type = getDefOrNull(Arg);
      if (Index != Operands.size() && Operands[Index].OperandRec == Type)
        addOperandSteps(Index++, Steps);
      else // `variable_ops` has no entry in the operand list, but may have a name and bits.
        addNamedStep(Type, Name, Name, Steps);
    }
  }
  return Steps;
}

void OperandAnalysis::addOperandSteps(unsigned Index, OperandInfoList& Steps) const {
  const auto& [Partner, Positional, DecodesAllParts] = States[Index];
  if (!Positional.empty())
    Steps.insert(Steps.end(), Positional.begin(), Positional.end());
  else if (!Partner || States[*Partner].Positional.empty())
    addNamedStep(Operands[Index].OperandRec, Operands[Index].Name,
                 Operands[Partner.value_or(Index)].Name, Steps);
  else if (const OperandInfo* Step = findTiedStep(Index, *Partner))
    Steps.push_back(*Step);
}

/// The positional step of `Partner` that also decodes the operand tied to it, if that needs one.
const OperandInfo* OperandAnalysis::findTiedStep(unsigned Index, unsigned Partner) const {
  const OperandState& State = States[Partner];
  if (State.DecodesAllParts)
    return nullptr;
  // Whichever of the two comes later holds the constraint.
  std::optional<unsigned> Tie = getFirstTie(Operands[Partner]);
  if (!Tie)
    Tie = getFirstTie(Operands[Index]);
  const unsigned SubIndex = Operands.getSubOperandNumber(Tie.value()).second;
  if (SubIndex >= State.Positional.size())
    PrintFatalError(Def, "cannot decode tied operand '" + Operands[Index].Name + "'");
  return &State.Positional[SubIndex];
}

/// Adds a step that gathers the bits named like the operand or its tie partner, if there are any.
void OperandAnalysis::addNamedStep(const Record* Type, StringRef Name, StringRef PartnerName,
                                   OperandInfoList& Steps) const {
  OperandInfo Step = describeType(stripRegisterOperand(Type));
  const StringInit* Own = References.find(Name);
  const StringInit* Partner = References.find(PartnerName);
  const ArrayRef<const StringInit*> Names = References.getNames();
  for (unsigned Position = 0; Position != Bits.size(); ++Position) {
    const StringInit* Var = Names[Position];
    if (!Var || (Var != Own && Var != Partner))
      continue;
    const unsigned FieldBit = References.getFieldBits()[Position];
    FieldSlice* Last = Step.Slices.empty() ? nullptr : &Step.Slices.back();
    if (Last && Position == Last->Start + Last->Width &&
        (isa<VarInit>(Bits[Position]) || FieldBit == Last->Offset + Last->Width))
      ++Last->Width;
    else
      Step.Slices.push_back({Position, 1, FieldBit});
  }
  if (!Step.Slices.empty())
    Steps.push_back(std::move(Step));
}

/// Appends the statements that put an operand's value into `tmp`. Decoder texts are built for
/// every instruction, so they are appended to directly rather than through a stream.
void appendGather(ArrayRef<FieldSlice> Slices, std::string& Text) {
  const bool IsSplit = Slices.size() != 1;
  if (IsSplit)
    Text += "    tmp = 0;\n";
  for (const auto& [Start, Width, Offset] : Slices) {
    Text += IsSplit ? "    tmp |= fieldFromInstruction(insn, "
                    : "    tmp = fieldFromInstruction(insn, ";
    Text += std::to_string(Start);
    Text += ", ";
    Text += std::to_string(Width);
    Text += ')';
    if (IsSplit || Offset != 0) {
      Text += " << ";
      Text += std::to_string(Offset);
    }
    Text += ";\n";
  }
}

} // namespace

std::optional<OperandInfoList> populateInstruction(const CodeGenTarget& Target,
                                                   const CodeGenInstruction& Inst) {
  const Record* Def = Inst.TheDef;
  const BitsInit* Bits = Def->getValueAsBitsInit("Inst");
  if (std::ranges::none_of(Bits->getBits(), &Init::isComplete))
    return std::nullopt;

  if (const std::string& Method = Def->getValueAsString("DecoderMethod"); !Method.empty())
    return OperandInfoList{{{}, Method, Def->getValueAsBit("hasCompleteDecoder")}};

  OperandAnalysis Analysis(Inst, Bits);
  const Record* InstructionSet = Target.getInstructionSet();
  if (InstructionSet->getValueAsBit("decodePositionallyEncodedOperands"))
    Analysis.assignPositionalFields(InstructionSet);
  return Analysis.collectSteps();
}

std::string getDecoderText(const OperandInfoList& Operands, const DecoderSyntax& Syntax) {
  std::string Text;
  for (const auto& [Slices, Decoder, IsComplete] : Operands) {
    if (!Slices.empty())
      appendGather(Slices, Text);
    if (Decoder.empty()) {
      Text += "    MI.addOperand(MCOperand::createImm(tmp));\n";
      continue;
    }
    Text += "    ";
    Text += Syntax.CheckPrefix;
    Text += Decoder;
    Text += Slices.empty() ? "(MI, insn" : "(MI, tmp";
    Text += ", Address, Decoder)";
    Text += Syntax.CheckSuffix;
    Text += IsComplete ? " { return MCDisassembler::Fail; }\n"
                       : " { DecodeComplete = false; return MCDisassembler::Fail; }\n";
  }
  return Text;
}

} // namespace vorn
