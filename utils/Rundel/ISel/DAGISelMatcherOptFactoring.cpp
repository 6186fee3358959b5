// The optimisations across chains: sharing their leading steps, and choosing among them by switch.

#include "ISel/DAGISelMatcherOpt.h"

#include "vorn/Support/Debug.h"

#include <algorithm>
#include <list>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#define DEBUG_TYPE "isel-opt"

namespace vorn {
namespace {

/// Alternatives, in the order in which they are tried.
using OptionList = std::vector<MatcherChain>;

const Matcher* firstNodeOfKind(const Matcher* Chain, Matcher::MatcherKind Kind) {
  while (Chain && Chain->getKind() != Kind)
    Chain = Chain->getNext();
  return Chain;
}

/// A check, seen as a question that has one true answer and very many possible ones.
struct Choice {
  using AnswerType = std::variant<int64_t, StringRef>;

  std::pair<Matcher::MatcherKind, unsigned> Question; ///< The kind and the child.
  AnswerType Answer;
};

/// Checks that ask the same question are equal if they give the same answer, else contradictory.
std::optional<Choice> asChoice(const Matcher* M) {
  if (const auto* Check = dyn_cast<CheckOpcodeMatcher>(M))
    return Choice{{M->getKind(), 0}, Check->key()};
  if (const auto* Check = dyn_cast<CheckIntegerMatcher>(M))
    return Choice{{M->getKind(), 0}, Check->Value};
  if (const auto* Check = dyn_cast<CheckChildIntegerMatcher>(M))
    return Choice{{M->getKind(), Check->ChildNo}, Check->Value};
  return std::nullopt;
}

/// Moves a check that is equal to `Head` or contradicts it to the front of the option, if it can.
bool hoistRelatedCheck(MatcherChain& Option, const Matcher* Head) {
  if (!Head->isSimplePredicate())
    return false;
  const Matcher* Check = firstNodeOfKind(Option.get(), Head->getKind());
  if (!Check || !Check->canMoveBefore(Option.get()) ||
      !(Check->isEqual(Head) || Check->isContradictory(Head)))
    return false;
  pushFront(Option, unlinkNode(Option, Check));
  return true;
}

/// Divides options into groups that start with the same step.
///
/// The first option that is left gathers those with an equal first step. It looks past options that
/// contradict it, as their order does not matter, and stops at the first that might match the same
/// input. Among n different constants or opcodes each would look past all the others. So options
/// that give other answers to the question of the first are set aside as they are passed, already
/// grouped, and each such group later goes on looking from where these end.
class OptionGrouper {
public:
  explicit OptionGrouper(OptionList Options)
      : Pending(std::move_iterator(Options.begin()), std::move_iterator(Options.end())) {}

  bool empty() const { return Rivals.empty() && Pending.empty(); }
  OptionList takeGroup();

private:
  using Position = std::list<MatcherChain>::iterator;

  OptionList startGroup();
  bool setAsideRival(MatcherChain& Option, const Matcher* Head);
  void reportObstacle(const Matcher* Head, Position Obstacle) const;

  std::list<OptionList> Rivals; ///< They all come before the pending options.
  /// Only looked up: the order of the groups is that of `Rivals`.
  std::unordered_map<Choice::AnswerType, OptionList*> RivalsByAnswer;
  std::list<MatcherChain> Pending;
};

OptionList OptionGrouper::takeGroup() {
  OptionList Group = startGroup();
  const Matcher* Head = Group.front().get();
  for (Position Option = Pending.begin(); Option != Pending.end();) {
    if (Head->isEqual(Option->get())) {
      Group.push_back(std::move(*Option));
      Option = Pending.erase(Option);
    } else if (Head->isContradictory(Option->get())) {
      if (Option == Pending.begin() && setAsideRival(*Option, Head))
        Option = Pending.erase(Option);
      else
        ++Option;
    } else if (!hoistRelatedCheck(*Option, Head)) {
      DEBUG(reportObstacle(Head, Option));
      break;
    }
  }
  return Group;
}

OptionList OptionGrouper::startGroup() {
  OptionList Group;
  if (Rivals.empty()) {
    Group.push_back(std::move(Pending.front()));
    Pending.pop_front();
  } else {
    Group = std::move(Rivals.front());
    Rivals.pop_front();
    RivalsByAnswer.erase(asChoice(Group.front().get())->Answer);
  }
  return Group;
}

/// Takes the option if it starts with another answer to the question that `Head` asks.
bool OptionGrouper::setAsideRival(MatcherChain& Option, const Matcher* Head) {
  const std::optional<Choice> Own = asChoice(Head);
  const std::optional<Choice> Other = asChoice(Option.get());
  if (!Own || !Other || Own->Question != Other->Question)
    return false;
  OptionList*& Group = RivalsByAnswer[Other->Answer];
  if (!Group)
    Group = &Rivals.emplace_back();
  Group->push_back(std::move(Option));
  return true;
}

/// Shows an option that keeps a group from those behind it, and the first steps of the next two.
void OptionGrouper::reportObstacle(const Matcher* Head, Position Obstacle) const {
  Position Behind = std::next(Obstacle);
  if (Behind == Pending.end())
    return;
  errs() << "Couldn't merge this:\n";
  Head->print(errs(), 4);
  errs() << "into this:\n";
  (*Obstacle)->print(errs(), 4);
  for (unsigned Shown = 0; Shown != 2 && Behind != Pending.end(); ++Shown, ++Behind)
    (*Behind)->printOne(errs());
  errs() << '\n';
}

bool startAlike(const OptionList& Options) {
  return std::ranges::all_of(
      Options, [&](const MatcherChain& Option) { return Option->isEqual(Options.front().get()); });
}

/// Takes the equal first steps off the options and returns the one of the first option. Options
/// that end with this step are dropped.
MatcherChain takeSharedStep(OptionList& Options) {
  MatcherChain Shared = popFront(Options.front());
  for (size_t I = 1; I != Options.size(); ++I)
    popFront(Options[I]);
  std::erase(Options, nullptr);
  return Shared;
}

/// Whether the options start with checks of different opcodes. Grouping brings the checks of one
/// opcode together, except where such a check was moved to the front of its option after the group
/// of its opcode had been formed; a switch would never reach the second case of that opcode.
bool startWithDistinctOpcodes(const OptionList& Options) {
  std::unordered_set<StringRef> Opcodes; // A node's name may be empty.
  return std::ranges::all_of(Options, [&](const MatcherChain& Option) {
    const auto* Check = dyn_cast<CheckOpcodeMatcher>(Option.get());
    return Check && Opcodes.insert(Check->key()).second;
  });
}

MatcherChain makeOpcodeSwitch(OptionList Options) {
  std::vector<const SDNodeInfo*> Opcodes;
  for (MatcherChain& Option : Options)
    Opcodes.push_back(&cast<CheckOpcodeMatcher>(*popFront(Option)).Opcode);
  return std::make_unique<SwitchOpcodeMatcher>(std::move(Opcodes), std::move(Options));
}

/// The option's first type check if a switch can do it in advance, else null.
const CheckTypeMatcher* getSwitchableTypeCheck(const MatcherChain& Option) {
  const auto* Check = dyn_cast<CheckTypeMatcher>(firstNodeOfKind(Option.get(), Matcher::CheckType));
  const bool IsSwitchable =
      Check && Check->Type != MVT::iPTR && Check->ResNo == 0 && Check->canMoveBefore(Option.get());
  return IsSwitchable ? Check : nullptr;
}

/// Makes `Chain` try `Option` when all else has failed.
void addAlternative(MatcherChain& Chain, MatcherChain Option) {
  if (!isa<ScopeMatcher>(Chain.get())) {
    OptionList First;
    First.push_back(std::move(Chain));
    Chain = std::make_unique<ScopeMatcher>(std::move(First));
  }
  cast<ScopeMatcher>(*Chain).Branches.push_back(std::move(Option));
}

MatcherChain makeTypeSwitch(OptionList Options) {
  std::vector<MVT::SimpleValueType> Types;
  OptionList Cases;
  for (MatcherChain& Option : Options) {
    const CheckTypeMatcher* Check = getSwitchableTypeCheck(Option);
    const MVT::SimpleValueType Type = Check->Type;
    unlinkNode(Option, Check);
    if (const auto Known = std::ranges::find(Types, Type); Known != Types.end()) {
      addAlternative(Cases[Known - Types.begin()], std::move(Option));
    } else {
      Types.push_back(Type);
      Cases.push_back(std::move(Option));
    }
  }

  if (Cases.size() > 1)
    return std::make_unique<SwitchTypeMatcher>(std::move(Types), std::move(Cases));
  pushFront(Cases.front(), std::make_unique<CheckTypeMatcher>(Types.front(), 0));
  return std::move(Cases.front());
}

/// The quickest way to choose among options that have no first step in common.
MatcherChain makeBranch(OptionList Options) {
  if (Options.size() <= 1)
    return Options.empty() ? nullptr : std::move(Options.front());
  if (startWithDistinctOpcodes(Options))
    return makeOpcodeSwitch(std::move(Options));
  if (std::ranges::all_of(Options, getSwitchableTypeCheck))
    return makeTypeSwitch(std::move(Options));
  return std::make_unique<ScopeMatcher>(std::move(Options));
}

} // namespace

MatcherChain FactorNodes(OptionList Options) {
  // A loop takes the steps that all options share, so that only real branches deepen the recursion.
  MatcherChain Tree;
  MatcherChain* End = &Tree;
  for (; Options.size() > 1 && startAlike(Options); End = &(*End)->Next)
    *End = takeSharedStep(Options);

  OptionList Branches;
  for (OptionGrouper Grouper(std::move(Options)); !Grouper.empty();) {
    OptionList Group = Grouper.takeGroup();
    Branches.push_back(Group.size() == 1 ? std::move(Group.front())
                                         : FactorNodes(std::move(Group)));
  }
  *End = makeBranch(std::move(Branches));
  return Tree;
}

} // namespace vorn
