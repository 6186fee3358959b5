// Flattens the decision tree of the fixed-length decoder into byte code.

#include "Encoding/FilterChooser.h"

#include "EmitterSupport.h"
#include "Encoding/DecoderTable.h"
#include "Encoding/InstBits.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <ranges>

namespace vorn {
namespace {

/// The condition on the feature bits under which an instruction exists; empty if it always does.
std::string getPredicateText(const Record* Def, StringRef FeatureNamespace) {
  std::string Text;
  raw_string_ostream OS(Text);
  ListSeparator And(" && ");
  for (const Record* Predicate : Def->getValueAsListOfDefs("Predicates")) {
    if (!Predicate->getValue("AssemblerMatcherPredicate"))
      continue;
    const std::string& Condition = Predicate->getValueAsString("AssemblerCondString");
    if (Condition.empty())
      continue;
    for (const auto& [Feature, IsNegated] : parseFeatureTests(Condition, Def)) {
      // Blanks around the name do no harm where it is written.
      checkCppIdentifier(Feature.trim(WhiteSpace), Predicate, "feature of AssemblerCondString");
      OS << And << (IsNegated ? "!" : "") << "Bits[" << FeatureNamespace << "::" << Feature << ']';
    }
  }
  return Text;
}

void emitPredicateCheck(DecoderTableInfo& Info, const Record* Def) {
  const std::string Text = getPredicateText(Def, Info.getSyntax().FeatureNamespace);
  if (Text.empty())
    return;
  Info.addOpcode(OPC_CheckPredicate);
  Info.addNumber(Info.Predicates.getIndex(Text));
  Info.addFixup();
}

/// Checks an island in one piece if its value allows that, and else field by field.
void emitIslandCheck(DecoderTableInfo& Info, BitRun Island, const DecodableInst& Inst) {
  const auto EmitCheck = [&](BitRun Run, BitRun ValueBits) {
    Info.addOpcode(OPC_CheckField);
    Info.addRun(Run, Inst.TheDef);
    Info.addNumber(*ValueBits.getValue(Inst.Bits));
    Info.addFixup();
  };
  const std::vector<BitRun> Fields = Island.getFields();
  if (std::ranges::all_of(Fields | std::views::drop(1),
                          [&](BitRun Field) { return Field.getValue(Inst.Bits) == 0u; }))
    return EmitCheck(Island, Fields.front());
  for (const BitRun Field : Fields | std::views::reverse)
    EmitCheck(Field, Field);
}

void emitSoftFailCheck(DecoderTableInfo& Info, const DecodableInst& Inst) {
  const Record* Def = Inst.TheDef;
  const BitsInit* InstBits = Def->getValueAsBitsInit("Inst");
  const BitsInit* SoftFail = Def->getValueAsBitsInit("SoftFail");

  uint64_t PositiveMask = 0; // Bits that ought to be 0.
  uint64_t NegativeMask = 0; // Bits that ought to be 1.
  bool HasConflict = false;  // Every one is reported, and then the instruction has no check.
  for (unsigned Bit = 0; Bit != Inst.Bits.size(); ++Bit) {
    if (getFixedBit(SoftFail->getBit(Bit)) != true)
      continue;
    const std::optional<bool> Expected = getFixedBit(InstBits->getBit(Bit));
    if (!Expected) {
      errs() << "SoftFail Conflict: bit SoftFail{" << Bit << "} in " << Def->getName()
             << " is set but Inst{" << Bit << "} is unset!\n"
             << "  - You can only mark a bit as SoftFail if it is fully defined"
             << " (1/0 - not '?') in Inst\n";
      HasConflict = true;
      continue;
    }
    if (Bit >= 64)
      reportTooWideForDecoderTable(Def);
    (*Expected ? NegativeMask : PositiveMask) |= uint64_t{1} << Bit;
  }
  if (HasConflict || (PositiveMask == 0 && NegativeMask == 0))
    return;
  Info.addOpcode(OPC_SoftFail);
  Info.addNumber(PositiveMask);
  Info.addNumber(NegativeMask);
}

void emitDecode(DecoderTableInfo& Info, const DecodableInst& Inst) {
  const bool IsComplete = std::ranges::all_of(Inst.Operands, &OperandInfo::IsComplete);
  Info.addOpcode(IsComplete ? OPC_Decode : OPC_TryDecode);
  Info.addNumber(Inst.Opcode);
  Info.addNumber(Info.Decoders.getIndex(getDecoderText(Inst.Operands, Info.getSyntax())));
  Info.Decoded.push_back(&Inst);
  if (!IsComplete)
    Info.addFixup();
}

} // namespace

void FilterChooser::emitTableEntries(DecoderTableInfo& Info) const {
  if (Instructions.size() == 1)
    emitSingletonTableEntry(Info, *Instructions.front());
  else if (BestFilter)
    BestFilter->emitTableEntry(Info);
  else
    reportConflict();
}

void Filter::emitTableEntry(DecoderTableInfo& Info) const {
  Info.openScope();
  if (const DecodableInst* Single = getSingleFiltered()) {
    Owner->emitSingletonTableEntry(Info, *Single);
  } else {
    Info.addOpcode(OPC_ExtractField);
    Info.addRun(Field, Owner->Instructions.front()->TheDef);
    unsigned Skip = 0;
    for (const auto& [Value, Child] : FilterChooserMap) {
      Info.addOpcode(OPC_FilterValue);
      Info.addNumber(Value);
      Skip = Info.addSkip();
      Child->emitTableEntries(Info);
      Info.resolveTableFixups(Skip);
    }
    // A value that no child has fails in the same way as a check inside a child.
    Info.addFixup(Skip);
  }

  if (VariableFC) {
    Info.resolveScope();
    VariableFC->emitTableEntries(Info);
  } else {
    Info.mergeScope();
  }
}

void FilterChooser::emitSingletonTableEntry(DecoderTableInfo& Info,
                                            const DecodableInst& Inst) const {
  emitPredicateCheck(Info, Inst.TheDef);
  const std::vector<BitRun> Islands = getIslands(Inst.Bits);
  for (const BitRun Island : Islands | std::views::reverse)
    emitIslandCheck(Info, Island, Inst);
  emitSoftFailCheck(Info, Inst);
  emitDecode(Info, Inst);
}

void FilterChooser::reportConflict() const {
  constexpr StringRef BitSymbols = "10_."; // By `bit_value_t`.
  std::string Report;
  raw_string_ostream OS(Report);
  OS << "Decoding Conflict:\n";
  for (const FilterChooser* Chooser = this; Chooser; Chooser = Chooser->Parent) {
    OS << "\t\t";
    for (const bit_value_t Bit : Chooser->State | std::views::reverse)
      OS << BitSymbols[Bit];
    OS << '\n';
  }
  for (const DecodableInst* Inst : Instructions) {
    OS << '\t' << Inst->TheDef->getName() << ' ';
    const ArrayRef<const Init*> Bits = Inst->TheDef->getValueAsBitsInit("Inst")->getBits();
    for (const Init* Bit : Bits | std::views::reverse) {
      const std::optional<bool> Value = getFixedBit(Bit);
      OS << (!Value ? '_' : *Value ? '1' : '0');
    }
    OS << '\n';
  }
  errs() << Report;
}

} // namespace vorn
