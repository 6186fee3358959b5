// Group positions by repeated scans, and the backtracking search for back references.

#include "Groups.h"

namespace vorn::regex {
namespace {

constexpr unsigned MaxEmptyReferences = 101;

/// The end of the longest match of Ops from Range.Start that satisfies IsGood. There must be one.
size_t longestGoodMatch(const Scanner& Scan, OpRange Ops, TextRange Range, auto IsGood) {
  std::optional<size_t> End = Scan.slowScan(Ops, Range);
  while (End && !IsGood(*End))
    End = Scan.shorterMatch(Ops, {Range.Start, *End});
  assert(End && "the range was known to match");
  return *End;
}

OpRange insideOf(OpRange Construct) { return {Construct.First + 1, Construct.Last - 1}; }

TextRange lastIteration(const Scanner& Scan, OpRange Loop, TextRange Range) {
  while (true) {
    const size_t End = longestGoodMatch(Scan, insideOf(Loop), Range, [&](size_t Candidate) {
      return Candidate == Range.End || Scan.matchesExactly(Loop, {Candidate, Range.End});
    });
    if (End == Range.End)
      return Range;
    Range.Start = End;
  }
}

OpRange firstMatchingAlternative(const Scanner& Scan, OpRange Choice, TextRange Range) {
  for (size_t Link = Choice.First;;) {
    const size_t NextLink = Link + Scan.program().Ops[Link].Operand;
    if (NextLink + 1 == Choice.Last)
      return {Link + 1, NextLink};
    const OpRange Alternative{Link + 1, NextLink - 1};
    if (Scan.matchesExactly(Alternative, Range))
      return Alternative;
    Link = NextLink;
  }
}

void dissectConstruct(const Scanner& Scan, OpRange Construct, TextRange Range,
                      std::span<vorn_regmatch_t> Groups) {
  const OpCode Kind = Scan.program().Ops[Construct.First].Code;
  if (Kind == OP_CHOICE_BEGIN)
    dissect(Scan, firstMatchingAlternative(Scan, Construct, Range), Range, Groups);
  else if (Kind == OP_PLUS_BEGIN)
    dissect(Scan, insideOf(Construct), lastIteration(Scan, Construct, Range), Groups);
  else if (Scan.matchesExactly(insideOf(Construct), Range))
    dissect(Scan, insideOf(Construct), Range, Groups);
}

} // namespace

void dissect(const Scanner& Scan, OpRange Ops, TextRange Range, std::span<vorn_regmatch_t> Groups) {
  const vorn_regprog& Program = Scan.program();
  for (size_t State = Ops.First; State != Ops.Last; ++State) {
    const Operation Op = Program.Ops[State];
    if (Op.readsCharacter()) {
      ++Range.Start;
    } else if (Op.Code == OP_LPAREN) {
      Groups[Op.Operand].rm_so = Range.Start;
    } else if (Op.Code == OP_RPAREN) {
      Groups[Op.Operand].rm_eo = Range.Start;
    } else if (!Op.isAssertion()) {
      const OpRange Construct{State, Program.endOfConstruct(State) + 1};
      const size_t End = longestGoodMatch(Scan, Construct, Range, [&](size_t Candidate) {
        return Scan.matchesExactly({Construct.Last, Ops.Last}, {Candidate, Range.End});
      });
      dissectConstruct(Scan, Construct, {Range.Start, End}, Groups);
      State = Construct.Last - 1;
      Range.Start = End;
    }
  }
}

namespace {

/// The choice that a path meets before anything else can branch, if there is one.
std::optional<size_t> findFirstChoice(const vorn_regprog& Program) {
  const auto [First, Last] = Program.whole();
  for (size_t State = First; State != Last; ++State) {
    const Operation Op = Program.Ops[State];
    if (Op.Code == OP_CHOICE_BEGIN)
      return State;
    if (!Op.readsCharacter() && !Op.isAssertion() && Op.Code != OP_PASS && Op.Code != OP_LPAREN &&
        Op.Code != OP_RPAREN)
      return std::nullopt;
  }
  return std::nullopt;
}

} // namespace

Backtracker::Backtracker(const Scanner& Scan, bool IsYesOrNo)
    : Scan(Scan), Program(Scan.program()) {
  StepsLeft.assign(1, MaxSteps);
  const std::optional<size_t> FirstChoice =
      IsYesOrNo ? findFirstChoice(Program) : std::optional<size_t>();
  if (!FirstChoice)
    return;
  CounterOfAlternative.assign(Program.Ops.size(), 0);
  CounterOfAlternative[*FirstChoice] = 1;
  StepsLeft.push_back(MaxSteps);
  for (size_t Link = *FirstChoice + Program.Ops[*FirstChoice].Operand;
       Program.Ops[Link].Code == OP_OR_NEXT; Link += Program.Ops[Link].Operand) {
    CounterOfAlternative[Link] = StepsLeft.size();
    StepsLeft.push_back(MaxSteps);
  }
}

RegexStatus Backtracker::match(TextRange Range, std::span<vorn_regmatch_t> Groups) {
  const auto [First, Last] = Program.whole();
  Untried.assign(1, {First, Range.Start});
  // Up to the first choice a path takes one step for each operation.
  size_t Counter = 0;
  if (!CounterOfAlternative.empty())
    StepsLeft[Counter] = MaxSteps;
  bool GaveUp = false;
  while (!Untried.empty()) {
    Path Current = Untried.back();
    Untried.pop_back();
    undoChangesFrom(Current.NumChanges);
    while (true) {
      if (Current.State == Last && Current.Position == Range.End)
        return VORN_REG_OK;
      // Entering an alternative is free, for it leaves the next one waiting.
      const size_t State = Current.State;
      const size_t Entered = getCounterOfAlternative(State);
      if (Entered == 0 && (StepsLeft[Counter] == 0 || --StepsLeft[Counter] == 0)) {
        // The next alternative of the first choice, if one is left, lies at the bottom.
        if (Counter == 0 || Untried.empty() ||
            getCounterOfAlternative(Untried.front().State) == 0) {
          undoChangesFrom(0);
          return VORN_REG_ESPACE;
        }
        GaveUp = true;
        Untried.resize(1);
        break;
      }
      if (State == Last || !step(Current, Range.End, Groups))
        break;
      if (Entered != 0)
        Counter = Entered;
    }
  }
  undoChangesFrom(0);
  return GaveUp ? VORN_REG_ESPACE : VORN_REG_NOMATCH;
}

/// Takes Current over one operation. Returns false if the path ends there.
bool Backtracker::step(Path& Current, size_t End, std::span<vorn_regmatch_t> Groups) {
  const size_t State = Current.State++;
  const Operation Op = Program.Ops[State];
  if (Op.readsCharacter())
    return Current.Position != End && Program.takes(State, Scan.text()[Current.Position++]);
  if (Op.isAssertion())
    return Scan.holds(Op.Code, Current.Position);

  switch (Op.Code) {
    case OP_BACKREF_BEGIN:
      return matchReference(Current, End, Op.Operand, Groups[Op.Operand]);
    case OP_LPAREN:
      assign(Groups[Op.Operand].rm_so, Current.Position);
      break;
    case OP_RPAREN:
      assign(Groups[Op.Operand].rm_eo, Current.Position);
      break;
    case OP_PLUS_BEGIN:
      assign(IterationStarts[State], Current.Position);
      break;
    case OP_PLUS_END:
      // Another round after an empty one would never end.
      if (IterationStarts[State - Op.Operand] != static_cast<int64_t>(Current.Position)) {
        tryLater(Current, State + 1);
        Current.State = State - Op.Operand;
      }
      break;
    case OP_QUEST_BEGIN:
    case OP_CHOICE_BEGIN:
    case OP_OR_NEXT:
      if (Program.Ops[State + Op.Operand].Code != OP_CHOICE_END)
        tryLater(Current, State + Op.Operand);
      break;
    case OP_OR_BACK:
      Current.State = Program.endOfConstruct(State + 1);
      break;
    default:
      break;
  }
  return true;
}

bool Backtracker::matchReference(Path& Current, size_t End, size_t Group,
                                 vorn_regmatch_t Referent) const {
  if (Referent.rm_eo < 0)
    return false;
  const StringRef Expected = Scan.text().slice(Referent.rm_so, Referent.rm_eo);
  if (Expected.empty() && ++Current.EmptyReferences > MaxEmptyReferences)
    return false;
  if (!Scan.text().slice(Current.Position, End).starts_with(Expected))
    return false;
  Current.Position += Expected.size();
  // The stand-in may hold references to other groups, but not to its own.
  while (Program.Ops[Current.State].Code != OP_BACKREF_END ||
         Program.Ops[Current.State].Operand != Group)
    ++Current.State;
  return true;
}

void Backtracker::tryLater(Path Current, size_t State) {
  Untried.push_back({State, Current.Position, Current.EmptyReferences, Changes.size()});
}

void Backtracker::assign(int64_t& Variable, size_t Position) {
  Changes.push_back({&Variable, std::exchange(Variable, Position)});
}

void Backtracker::undoChangesFrom(size_t NumChanges) {
  for (; Changes.size() != NumChanges; Changes.pop_back())
    *Changes.back().Variable = Changes.back().OldValue;
}

} // namespace vorn::regex
