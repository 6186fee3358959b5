// The operations for characters, groups, choices and repetitions.

#include "ProgramBuilder.h"

#include "PatternReader.h"

#include <algorithm>

namespace vorn::regex {

// Appends operations to a program's list, or wraps the tail of that list from a given Start once
// it is known what encloses it. Distances are relative, so an opening operation inserted at Start
// moves the links behind it without spoiling them. The link of a choice is a position in the list,
// and its distance is filled in only when the next alternative or the end is reached.
void ProgramBuilder::emitCharacter(unsigned char C) {
  if (!(Program.Flags & VORN_REG_ICASE))
    return emit(OP_CHAR, C);
  CharSet Cases = CharSet().set(C);
  addOtherCases(Cases);
  emitSet(Cases);
}

void ProgramBuilder::emitSet(const CharSet& Set) {
  // A set of one becomes OP_CHAR, which findPrefix and findRequiredString can use. So a digit
  // stays a plain character even under VORN_REG_ICASE.
  if (Set.count() == 1) {
    unsigned Member = 0;
    while (!Set[Member])
      ++Member;
    return emit(OP_CHAR, Member);
  }
  const auto [Entry, IsNew] = SetNumbers.try_emplace(Set, Program.Sets.size());
  if (IsNew)
    Program.Sets.push_back(Set);
  emit(OP_ANYOF, Entry->second);
}

size_t ProgramBuilder::openGroup() {
  emit(OP_LPAREN, ++Program.NumGroups);
  return Program.NumGroups;
}

void ProgramBuilder::closeGroup(size_t Group, size_t Start) {
  if (Group < StandIns.size()) {
    std::vector<Operation>& StandIn = StandIns[Group].emplace(Ops.begin() + Start, Ops.end());
    // A reference repeats the text of the group, wherever that had to stand.
    std::ranges::replace_if(StandIn, &Operation::isAssertion, operation(OP_PASS, 0));
  }
  emit(OP_RPAREN, Group);
}

bool ProgramBuilder::emitBackReference(unsigned Group) {
  // Empty until closeGroup has run, so a reference from inside its own group is refused.
  if (!StandIns[Group])
    return false;
  emit(OP_BACKREF_BEGIN, Group);
  append(*StandIns[Group]);
  emit(OP_BACKREF_END, Group);
  Program.HasBackReferences = true;
  return true;
}

size_t ProgramBuilder::openChoice(size_t Start) {
  Ops.insert(Ops.begin() + Start, operation(OP_CHOICE_BEGIN, 0));
  return Start;
}

size_t ProgramBuilder::addAlternative(size_t Link) {
  emit(OP_OR_BACK);
  // With `a?` starting at 1, OP_CHOICE_BEGIN gets 4 - 1 = 3, which leads to the OP_OR_NEXT at 4.
  // closeChoice then gives that one 5 - 4 = 1.
  Ops[Link].Operand = size() - Link;
  emit(OP_OR_NEXT);
  return size() - 1;
}

void ProgramBuilder::closeChoice(size_t Link) {
  Ops[Link].Operand = size() - Link;
  emit(OP_CHOICE_END);
}

void ProgramBuilder::enclose(size_t Start, OpCode Begin, OpCode End) {
  const size_t Distance = size() - Start + 1;
  Ops.insert(Ops.begin() + Start, operation(Begin, Distance));
  emit(End, Distance);
}

void ProgramBuilder::makeOptional(size_t Start) { closeChoice(addAlternative(openChoice(Start))); }

void ProgramBuilder::star(size_t Start) {
  enclose(Start, OP_PLUS_BEGIN, OP_PLUS_END);
  enclose(Start, OP_QUEST_BEGIN, OP_QUEST_END);
}

// The optional copies come before the last mandatory one, which therefore sets the groups:
// x{3,5} is x x x? x? x, x{3,} is x x x+, and x{0,n} is (x{1,n})?.
void ProgramBuilder::repeat(size_t Start, unsigned Min, unsigned Max) {
  const std::vector<Operation> Atom(Ops.begin() + Start, Ops.end());
  Ops.resize(Start);
  if (Max == 0)
    return;

  const unsigned Copies = Max == Unlimited ? std::max(Min, 1U) : Max;
  // The size is checked before each copy, so the list outgrows the limit by little more than one
  // atom.
  for (unsigned Copy = 1; Copy <= Copies && !isTooLarge(); ++Copy) {
    const size_t CopyStart = size();
    append(Atom);
    if (Copy == Copies && Max == Unlimited)
      enclose(CopyStart, OP_PLUS_BEGIN, OP_PLUS_END);
    else if (Copy < Copies && Copy >= Min)
      makeOptional(CopyStart);
  }
  if (Min == 0)
    makeOptional(Start);
}

} // namespace vorn::regex
