// Sub-register indices: those of the records, and those made for compositions and concatenations.

#include "Target/CodeGenRegisters.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <utility>

namespace vorn {
namespace {

// Gives each sub-register index one object in SubRegIndices and a number from 1 up. What a record
// declares goes through updateComponents into two tables: the composites kept in each index, and
// the bank's ConcatIdx. getCompositeSubRegIndex and getConcatSubRegIndex consult these tables and
// make a new index only when they find no entry. Records must therefore be entered first, or a
// made-up index takes the place of a declared one.
constexpr uint16_t NotGiven = CodeGenSubRegIndex::NotGiven;

uint16_t getConcatSize(const CodeGenRegBank::IndexList& Parts) {
  uint16_t Size = 0;
  for (const CodeGenSubRegIndex* Part : Parts) {
    // One part of unknown size makes the total unknown; NotGiven must not be added up like a real
    // size.
    if (Part->Size == NotGiven)
      return NotGiven;
    Size += Part->Size;
  }
  return Size;
}

/// Parts have a common offset only if each begins where the one before it ends.
uint16_t getConcatOffset(const CodeGenRegBank::IndexList& Parts) {
  const auto LeavesGap = [](const CodeGenSubRegIndex* Part, const CodeGenSubRegIndex* Next) {
    return Part->Offset + Part->Size != Next->Offset;
  };
  // Parts of 16 bits at offsets 0 and 16 touch, since 0 + 16 = 16, and give offset 0. With the
  // second at 32 there is a gap.
  const bool HasGap = std::ranges::adjacent_find(Parts, LeavesGap) != Parts.end();
  return HasGap ? NotGiven : Parts.front()->Offset;
}

} // namespace

CodeGenSubRegIndex::CodeGenSubRegIndex(const Record* R, unsigned Enum)
    : TheDef(R),
      Name(R->getName()),
      Namespace(R->getValueAsStringIfPresent("Namespace")),
      Size(R->getValueAsInt("Size")),
      Offset(R->getValueAsInt("Offset")),
      EnumValue(Enum),
      Loc(R->getLoc()) {
  checkCppIdentifier(Name, R, "sub-register index");
}

// Leaves TheDef unset, which makes updateComponents skip this index. Size and offset are filled in
// later, by addComposite or getConcatSubRegIndex.
CodeGenSubRegIndex::CodeGenSubRegIndex(std::string Name, const CodeGenSubRegIndex& Origin,
                                       unsigned Enum)
    : Name(std::move(Name)), Namespace(Origin.Namespace), EnumValue(Enum), Loc(Origin.Loc) {}

std::string CodeGenSubRegIndex::getQualifiedName() const { return qualify(Namespace, Name); }

// Records that this index followed by A is B. An earlier entry for A stays, and is returned if it
// differs from B; null means no conflict.
CodeGenSubRegIndex* CodeGenSubRegIndex::addComposite(CodeGenSubRegIndex* A, CodeGenSubRegIndex* B) {
  assert(A && B && "Composing a missing index");
  CodeGenSubRegIndex* Recorded = Composed.try_emplace(A, B).first->second;
  // An offset B already has is kept. Otherwise, A at offset 8 with size 8 inside an index at
  // offset 32 puts B at offset 40 with size 8.
  if (Offset != NotGiven && A->Offset != NotGiven && B->Offset == NotGiven) {
    B->Offset = Offset + A->Offset;
    B->Size = A->Size;
  }
  return Recorded == B ? nullptr : Recorded;
}

void CodeGenSubRegIndex::updateComponents(CodeGenRegBank& Bank) {
  if (!TheDef)
    return;

  if (const auto Pair = TheDef->getValueAsListOfDefs("ComposedOf"); !Pair.empty()) {
    if (Pair.size() != 2)
      PrintFatalError(Loc, "ComposedOf must have exactly two entries");
    CodeGenSubRegIndex* Outer = Bank.getSubRegIdx(Pair[0]);
    if (Outer->addComposite(Bank.getSubRegIdx(Pair[1]), this))
      PrintFatalError(Loc, "Ambiguous ComposedOf entries");
  }

  if (const auto Defs = TheDef->getValueAsListOfDefs("CoveringSubRegIndices"); !Defs.empty()) {
    if (Defs.size() < 2)
      PrintFatalError(Loc, "CoveredBySubRegs must have two or more entries");
    CodeGenRegBank::IndexList Parts;
    for (const Record* Def : Defs)
      Parts.push_back(Bank.getSubRegIdx(Def));
    Bank.addConcatSubRegIndex(Parts, this);
  }
}

CodeGenSubRegIndex* CodeGenRegBank::getSubRegIdx(const Record* Def) {
  CodeGenSubRegIndex*& Idx = Def2SubRegIdx[Def];
  // Idx refers to the map's own slot, so the assignment also records the new index for later
  // calls.
  if (!Idx)
    Idx = &SubRegIndices.emplace_back(Def, SubRegIndices.size() + 1);
  return Idx;
}

CodeGenSubRegIndex* CodeGenRegBank::createSubRegIndex(std::string Name,
                                                      const CodeGenSubRegIndex& Origin) {
  return &SubRegIndices.emplace_back(chooseSubRegIndexName(std::move(Name)), Origin,
                                     SubRegIndices.size() + 1);
}

/// A made-up name is ours to choose: one that the enumeration holds already, as a record's index,
/// its own end or a register beside it, is made unique by a number. The registers exist by now.
std::string CodeGenRegBank::chooseSubRegIndexName(std::string Name) {
  // The set is filled once, at the first made-up name, so the indices of all records must exist by
  // then.
  if (IndexEnumNames.empty()) {
    IndexEnumNames.insert("NoSubRegister");
    IndexEnumNames.insert("NUM_TARGET_SUBREGS");
    for (const CodeGenSubRegIndex& Idx : SubRegIndices)
      IndexEnumNames.insert(Idx.Name);
    if (!SubRegIndices.empty() && SubRegIndices.front().Namespace == getRegisterNamespace())
      for (const CodeGenRegister& Reg : Registers)
        IndexEnumNames.insert(Reg.getName());
  }
  // Insertion both tests the name and reserves it. If "a_then_b" is taken, "a_then_b_2" is tried
  // next, then "a_then_b_3".
  if (IndexEnumNames.insert(Name).second)
    return Name;
  for (unsigned Number = 2;; ++Number)
    if (std::string Numbered = Name + "_" + utostr(Number); IndexEnumNames.insert(Numbered).second)
      return Numbered;
}

CodeGenSubRegIndex* CodeGenRegBank::getCompositeSubRegIndex(CodeGenSubRegIndex* A,
                                                            CodeGenSubRegIndex* B) {
  if (auto Known = A->getComposites().find(B); Known != A->getComposites().end())
    return Known->second;
  CodeGenSubRegIndex* Composite = createSubRegIndex(A->Name + "_then_" + B->Name, *A);
  // The lookup above found no entry for B, so no conflict can come back and the result is ignored.
  A->addComposite(B, Composite);
  return Composite;
}

void CodeGenRegBank::addConcatSubRegIndex(const IndexList& Parts, CodeGenSubRegIndex* Idx) {
  // The first index entered for a list of parts stays.
  ConcatIdx.try_emplace(Parts, Idx);
}

CodeGenSubRegIndex* CodeGenRegBank::getConcatSubRegIndex(const IndexList& Parts) {
  assert(Parts.size() >= 2 && "A concatenation needs two parts");
  CodeGenSubRegIndex*& Concat = ConcatIdx[Parts];
  if (!Concat) {
    Concat = createSubRegIndex(join(Parts, "_", &CodeGenSubRegIndex::Name), *Parts.front());
    Concat->Size = getConcatSize(Parts);
    Concat->Offset = getConcatOffset(Parts);
  }
  return Concat;
}

} // namespace vorn
