// Builds the decision tree of the fixed-length decoder.

#include "Encoding/FilterChooser.h"

#include "Encoding/DecoderTable.h"
#include "Encoding/InstBits.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <cassert>

namespace vorn {
namespace {

bool isFixed(bit_value_t Bit) { return Bit == BIT_ONE || Bit == BIT_ZERO; }

/// The longest runs of the bits below `BitWidth` that satisfy `IsInRun`, lowest first.
template <typename Predicate>
std::vector<BitRun> findRuns(unsigned BitWidth, Predicate IsInRun) {
  std::vector<BitRun> Runs;
  for (unsigned Bit = 0; Bit != BitWidth; ++Bit) {
    if (!IsInRun(Bit))
      continue;
    if (!Runs.empty() && Runs.back().StartBit + Runs.back().NumBits == Bit)
      ++Runs.back().NumBits;
    else
      Runs.push_back({Bit, 1});
  }
  return Runs;
}

const BitsInit* getWordBits(const Record* Def, StringRef FieldName, uint64_t BitWidth) {
  const BitsInit* Bits = Def->getValueAsBitsInit(FieldName);
  if (Bits->getNumBits() < BitWidth)
    PrintFatalError(Def, "field '" + FieldName + "' of '" + Def->getName() + "' has fewer than " +
                             Twine(BitWidth) + " bits");
  return Bits;
}

} // namespace

std::vector<BitRun> BitRun::getFields() const {
  std::vector<BitRun> Fields;
  for (unsigned Offset = 0; Offset < NumBits; Offset += MaxFieldBits)
    Fields.push_back({StartBit + Offset, std::min(NumBits - Offset, MaxFieldBits)});
  return Fields;
}

std::optional<uint32_t> BitRun::getValue(const insn_t& Insn) const {
  assert(NumBits <= MaxFieldBits && "the run is too long to have a value");
  uint32_t Value = 0;
  for (unsigned Offset = 0; Offset != NumBits; ++Offset) {
    if (!isFixed(Insn[StartBit + Offset]))
      return std::nullopt;
    Value |= uint32_t{Insn[StartBit + Offset] == BIT_ONE} << Offset;
  }
  return Value;
}

insn_t insnWithID(const DecodableInst& Inst, uint64_t BitWidth) {
  const BitsInit* Word = getWordBits(Inst.TheDef, "Inst", BitWidth);
  const BitsInit* SoftFail = getWordBits(Inst.TheDef, "SoftFail", BitWidth);
  insn_t Insn(BitWidth, BIT_VARIABLE);
  for (unsigned Bit = 0; Bit != BitWidth; ++Bit) {
    const std::optional<bool> Value = getFixedBit(Word->getBit(Bit));
    const std::optional<unsigned> Soft = getSoftFailBit(Inst, SoftFail, Bit);
    if (Value && !(Soft && getFixedBit(SoftFail->getBit(*Soft)) == true))
      Insn[Bit] = *Value ? BIT_ONE : BIT_ZERO;
  }
  return Insn;
}

std::optional<unsigned> getSoftFailBit(const DecodableInst& Inst, const BitsInit* SoftFail,
                                       unsigned Bit) {
  if (Inst.ReversedWidth == 0)
    return Bit;
  // "Inst" has at least as many bits as the word.
  const unsigned Field = Inst.ReversedWidth - 1 - Bit;
  return Field < SoftFail->getNumBits() ? std::optional(Field) : std::nullopt;
}

Filter::Filter(const FilterChooser& Owner, BitRun Field) : Owner(&Owner), Field(Field) {
  for (const DecodableInst* Inst : Owner.Instructions) {
    const std::optional<uint32_t> Value = Field.getValue(Inst->Bits);
    (Value ? FilteredInstructions[*Value] : VariableInstructions).push_back(Inst);
  }
}

const DecodableInst* Filter::getSingleFiltered() const {
  const bool IsSingle = VariableInstructions.size() + 1 == Owner->Instructions.size();
  return IsSingle ? FilteredInstructions.begin()->second.front() : nullptr;
}

void Filter::recurse() {
  // Checked this early because it also bounds the depth of the tree, however wide the words are.
  if (!getSingleFiltered())
    checkFitsDecoderTable(Field, FilteredInstructions.begin()->second.front()->TheDef);

  insn_t State = Owner->State;
  if (!VariableInstructions.empty()) {
    std::fill_n(State.begin() + Field.StartBit, Field.NumBits, BIT_VARIABLE);
    VariableFC = std::make_unique<FilterChooser>(VariableInstructions, State, Owner);
  }
  if (getSingleFiltered())
    return;
  for (const auto& [Value, Instructions] : FilteredInstructions) {
    for (unsigned Offset = 0; Offset != Field.NumBits; ++Offset)
      State[Field.StartBit + Offset] = ((Value >> Offset) & 1) ? BIT_ONE : BIT_ZERO;
    FilterChooserMap[Value] = std::make_unique<FilterChooser>(Instructions, State, Owner);
  }
}

FilterChooser::FilterChooser(const DecodableList& Instructions, insn_t State,
                             const FilterChooser* Parent)
    : Instructions(Instructions), State(std::move(State)), Parent(Parent) {
  assert(!Instructions.empty() && "FilterChooser created with no instructions");
  if (Instructions.size() > 1)
    doFilter();
}

void FilterChooser::doFilter() {
  const std::vector<BitAttribute> Attributes = classifyBits();
  if (filterProcessor(Attributes, ATTR_ALL_KNOWN) || filterProcessor(Attributes, ATTR_SOME_KNOWN) ||
      (Instructions.size() == 3 && filterOnFirstIsland()))
    BestFilter->recurse();
}

std::vector<FilterChooser::BitAttribute> FilterChooser::classifyBits() const {
  std::vector<size_t> NumKnown(State.size());
  for (const DecodableInst* Inst : Instructions)
    for (size_t Bit = 0; Bit != State.size(); ++Bit)
      NumKnown[Bit] += isFixed(Inst->Bits[Bit]);

  std::vector<BitAttribute> Attributes(State.size(), ATTR_SOME_KNOWN);
  for (size_t Bit = 0; Bit != State.size(); ++Bit) {
    if (isFixed(State[Bit]))
      Attributes[Bit] = ATTR_TESTED;
    else if (NumKnown[Bit] == Instructions.size())
      Attributes[Bit] = ATTR_ALL_KNOWN;
    else if (NumKnown[Bit] == 0)
      Attributes[Bit] = ATTR_ALL_VARIABLE;
  }
  return Attributes;
}

/// Chooses the best field among the runs of `Wanted` bits, the lowest one among equals.
bool FilterChooser::filterProcessor(const std::vector<BitAttribute>& Attributes,
                                    BitAttribute Wanted) {
  const auto IsWanted = [&](unsigned Bit) { return Attributes[Bit] == Wanted; };
  for (const BitRun Run : findRuns(State.size(), IsWanted)) {
    for (const BitRun Field : Run.getFields()) {
      Filter Candidate(*this, Field);
      if (Candidate.getScore() > (BestFilter ? BestFilter->getScore() : 0))
        BestFilter = std::move(Candidate);
    }
  }
  return BestFilter.has_value();
}

/// The last resort, for instructions whose fixed bits overlap so that none fixes a whole run.
bool FilterChooser::filterOnFirstIsland() {
  for (const DecodableInst* Inst : Instructions) {
    if (const std::vector<BitRun> Islands = getIslands(Inst->Bits); !Islands.empty()) {
      BestFilter.emplace(*this, Islands.front().getFields().front());
      return true;
    }
  }
  return false;
}

std::vector<BitRun> FilterChooser::getIslands(const insn_t& Insn) const {
  return findRuns(State.size(),
                  [&](unsigned Bit) { return !isFixed(State[Bit]) && isFixed(Insn[Bit]); });
}

} // namespace vorn
