// The simulation of a program as a set of states. At each position it enters the pending states and
// follows their links until every path waits for a character; those that take the next character
// are pending at the next position.

#include "Scanner.h"

#include "Engine.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"

#include <algorithm>
#include <deque>

namespace vorn::regex {
namespace {

bool isWordCharacter(char C) { return isAlnum(C) || C == '_'; }

/// Makes pending the states that follow State, an operation that neither reads nor asserts.
void followLinks(const vorn_regprog& Program, size_t State) {
  std::vector<uint32_t>& Pending = Program.States.Pending;
  const Operation Op = Program.Ops[State];
  switch (Op.Code) {
    case OP_OR_BACK:
      Pending.push_back(Program.endOfConstruct(State + 1));
      return;
    case OP_PLUS_END:
      Pending.push_back(State - Op.Operand);
      break;
    case OP_QUEST_BEGIN:
    case OP_CHOICE_BEGIN:
    case OP_OR_NEXT:
      if (Program.Ops[State + Op.Operand].Code != OP_CHOICE_END)
        Pending.push_back(State + Op.Operand);
      break;
    default:
      break;
  }
  Pending.push_back(State + 1);
}

/// Turns the pending states into active ones and returns whether a path has arrived at Goal. Holds
/// tells which assertions may be passed.
bool enterStates(const vorn_regprog& Program, size_t Goal, auto Holds) {
  auto& [Pending, Active, Entered, Round] = Program.States;
  ++Round;
  Active.clear();
  while (!Pending.empty()) {
    const uint32_t State = Pending.back();
    Pending.pop_back();
    if (std::exchange(Entered[State], Round) == Round || State == Goal)
      continue;
    const Operation Op = Program.Ops[State];
    if (Op.readsCharacter())
      Active.push_back(State);
    else if (!Op.isAssertion())
      followLinks(Program, State);
    else if (Holds(Op.Code))
      Pending.push_back(State + 1);
  }
  return Entered[Goal] == Round;
}

/// The characters that the active states take, or nothing if one of them takes more than a few.
std::optional<std::string> getNextCharacters(const vorn_regprog& Program) {
  constexpr size_t MaxSetSize = 4;
  std::string Characters;
  for (const uint32_t State : Program.States.Active) {
    const Operation Op = Program.Ops[State];
    if (Op.Code == OP_CHAR) {
      Characters += static_cast<char>(Op.Operand);
      continue;
    }
    if (Op.Code == OP_ANY || Program.Sets[Op.Operand].count() > MaxSetSize)
      return std::nullopt;
    for (size_t C = 0; C != CharSet().size(); ++C)
      if (Program.Sets[Op.Operand][C])
        Characters += static_cast<char>(C);
  }
  std::ranges::sort(Characters);
  Characters.erase(std::ranges::unique(Characters).begin(), Characters.end());
  return Characters;
}

} // namespace

// Runs the program on all texts at once, shortest first, as if every assertion held. A text becomes
// a prefix when it matches or when too much could follow it; until then it is extended by each
// character that the program takes next.
std::vector<std::string> Scanner::findPrefixes(const vorn_regprog& Program) {
  struct Path {
    std::string Text;
    SmallVector<uint32_t, 4> Pending;
  };
  constexpr size_t MaxPaths = 256;
  const auto [First, Last] = Program.whole();
  std::vector<std::string> Prefixes;
  std::deque<Path> Paths = {{"", {static_cast<uint32_t>(First)}}};
  for (size_t I = 0; I != Paths.size(); ++I) {
    Program.States.Pending.assign(Paths[I].Pending.begin(), Paths[I].Pending.end());
    const bool Matches = enterStates(Program, Last, [](OpCode) { return true; });
    const std::optional<std::string> Characters = getNextCharacters(Program);
    if (Matches || !Characters || Paths.size() >= MaxPaths) {
      Prefixes.push_back(Paths[I].Text);
      continue;
    }
    for (const char C : *Characters) {
      Paths.push_back({Paths[I].Text + C, {}});
      for (const uint32_t State : Program.States.Active)
        if (Program.takes(State, C))
          Paths.back().Pending.push_back(State + 1);
    }
  }
  return Prefixes;
}

bool Scanner::needsLineStart(const vorn_regprog& Program) {
  const auto [First, Last] = Program.whole();
  Program.States.Pending.push_back(First);
  return !enterStates(Program, Last, [](OpCode Assertion) { return Assertion != OP_BOL; }) &&
         Program.States.Active.empty();
}

bool Scanner::holds(OpCode Assertion, size_t Position) const {
  const bool AtStart = Position == 0;
  const bool AtEnd = Position == Text.size();
  const bool MindsNewlines = Program.Flags & VORN_REG_NEWLINE;
  switch (Assertion) {
    case OP_BOL:
      return AtStart ? !(MatchFlags & VORN_REG_NOTBOL)
                     : MindsNewlines && Text[Position - 1] == '\n';
    case OP_EOL:
      return AtEnd ? !(MatchFlags & VORN_REG_NOTEOL) : MindsNewlines && Text[Position] == '\n';
    case OP_BOW:
      return !AtEnd && isWordCharacter(Text[Position]) &&
             (AtStart ? holds(OP_BOL, Position) : !isWordCharacter(Text[Position - 1]));
    default:
      assert(Assertion == OP_EOW);
      return !AtStart && isWordCharacter(Text[Position - 1]) &&
             (AtEnd ? holds(OP_EOL, Position) : !isWordCharacter(Text[Position]));
  }
}

bool Scanner::enterPending(size_t Goal, size_t Position) const {
  return enterStates(Program, Goal, [&](OpCode Assertion) { return holds(Assertion, Position); });
}

void Scanner::read(size_t Position) const {
  for (const uint32_t State : Program.States.Active) {
    if (Program.takes(State, Text[Position]))
      Program.States.Pending.push_back(State + 1);
  }
}

std::optional<size_t> Scanner::fastScan() const {
  std::vector<uint32_t>& Pending = Program.States.Pending;
  const auto [First, Last] = Program.whole();
  // The last position at which no partial match was under way.
  size_t Cold = 0;
  for (size_t Position = 0;; ++Position) {
    if (Pending.empty())
      Cold = Position;
    if (Program.IsAnchored && Cold != 0)
      return std::nullopt;
    Pending.push_back(First);
    if (enterPending(Last, Position))
      return Cold;
    if (Position == Text.size())
      return std::nullopt;
    read(Position);
  }
}

std::optional<size_t> Scanner::slowScan(OpRange Ops, TextRange Range) const {
  std::vector<uint32_t>& Pending = Program.States.Pending;
  std::optional<size_t> End;
  Pending.push_back(Ops.First);
  for (size_t Position = Range.Start; !Pending.empty(); ++Position) {
    if (enterPending(Ops.Last, Position))
      End = Position;
    if (Position != Range.End)
      read(Position);
  }
  return End;
}

std::optional<size_t> Scanner::shorterMatch(OpRange Ops, TextRange Range) const {
  return Range.Start == Range.End ? std::nullopt : slowScan(Ops, {Range.Start, Range.End - 1});
}

} // namespace vorn::regex
