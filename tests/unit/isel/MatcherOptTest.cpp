// The optimiser against a plain reading of its rules: recursive, one option at a time, without the
// shortcuts that keep the real one fast. Both get the same chains, from real patterns and from
// seeded random steps, and must print the same tree.

#include "ISel/DAGISelMatcherEmitter.h"
#include "ISel/DAGISelMatcherGen.h"
#include "ISel/DAGISelMatcherOpt.h"
#include "Patterns/CodeGenDAGPatterns.h"
#include "Patterns/PatternToMatch.h"
#include "Patterns/TreePatternNode.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Main.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <ranges>
#include <set>

using namespace vorn;

namespace {

// The plain reading.

/// Every check but the switches and complex patterns.
bool isPlainSimplePredicate(const Matcher* M) {
  using enum Matcher::MatcherKind;
  // The tests below are ranges over the order of the enumeration. A kind added or moved inside one
  // of them counts as a simple predicate from then on, and plainCanMoveBefore will move it.
  const Matcher::MatcherKind K = M->getKind();
  return (K >= CheckSame && K <= CheckOpcode) || K == CheckType ||
         (K >= CheckChildType && K <= CheckValueType) ||
         (K >= CheckAndImm && K <= CheckFoldableChainNode);
}

bool isPlainRecord(const Matcher* M) {
  return M->getKind() == Matcher::RecordNode || M->getKind() == Matcher::RecordChild;
}

bool plainTypesContradict(MVT::SimpleValueType A, MVT::SimpleValueType B) {
  if (A == B)
    return false;
  // iPTR stands for an integer as wide as a pointer, so it can agree with any scalar integer: iPTR
  // and i32 do not contradict each other, iPTR and f32 or v2i64 do.
  const auto IsScalarInteger = [](MVT::SimpleValueType T) {
    return MVT(T).isInteger() && !MVT(T).isVector();
  };
  if (A == MVT::iPTR)
    return !IsScalarInteger(B);
  if (B == MVT::iPTR)
    return !IsScalarInteger(A);
  return true;
}

/// Asked of the step of the smaller kind, so the answer is the same both ways.
bool plainContradicts(const Matcher* A, const Matcher* B) {
  // Swaps the local pointers only. An opcode check compared with a type check is then always in A,
  // which is why the branch below looks for the type check in B alone.
  if (A->getKind() > B->getKind())
    std::swap(A, B);
  if (const auto* Op = dyn_cast<CheckOpcodeMatcher>(A)) {
    if (const auto* Other = dyn_cast<CheckOpcodeMatcher>(B))
      return Op->Opcode.getEnumName() != Other->Opcode.getEnumName();
    if (const auto* Type = dyn_cast<CheckTypeMatcher>(B)) {
      // A node with too few results can never pass the type check. An opcode without results
      // contradicts a check of result 0, whatever the type.
      if (Type->ResNo >= Op->Opcode.getNumResults())
        return true;
      // Other means here that the opcode does not fix the type of this result, so nothing can be
      // concluded from it.
      const MVT::SimpleValueType Known = Op->Opcode.getKnownType(Type->ResNo);
      return Known != MVT::Other && plainTypesContradict(Known, Type->Type);
    }
    return false;
  }
  // Apart from an opcode and a type, steps of different kinds are taken as able to hold together.
  if (A->getKind() != B->getKind())
    return false;
  if (const auto* Type = dyn_cast<CheckTypeMatcher>(A))
    return plainTypesContradict(Type->Type, cast<CheckTypeMatcher>(B)->Type);
  if (const auto* Type = dyn_cast<CheckChildTypeMatcher>(A)) {
    const auto* Other = cast<CheckChildTypeMatcher>(B);
    // Checks of different children say nothing about each other; the types matter only for the
    // same child.
    return Type->ChildNo == Other->ChildNo && plainTypesContradict(Type->Type, Other->Type);
  }
  if (const auto* Value = dyn_cast<CheckIntegerMatcher>(A))
    return Value->Value != cast<CheckIntegerMatcher>(B)->Value;
  if (const auto* Value = dyn_cast<CheckChildIntegerMatcher>(A)) {
    const auto* Other = cast<CheckChildIntegerMatcher>(B);
    return Value->ChildNo == Other->ChildNo && Value->Value != Other->Value;
  }
  if (const auto* Name = dyn_cast<CheckValueTypeMatcher>(A))
    return Name->Name != cast<CheckValueTypeMatcher>(B)->Name;
  return false;
}

// Walks from Other to M and asks whether M could stand in front of all the steps between. M must
// be a simple predicate, and those steps predicates or records. In "CheckType, RecordNode,
// CheckOpcode" the opcode check may move to the front. A step that is already in front passes
// whatever its kind.
bool plainCanMoveBefore(const Matcher* M, const Matcher* Other) {
  for (; Other; Other = Other->getNext()) {
    if (Other == M)
      return true;
    if (!isPlainSimplePredicate(M) || !(isPlainSimplePredicate(Other) || isPlainRecord(Other)))
      return false;
  }
  // The walk ran off the end, so M was not in the chain that starts at Other; callers must pass a
  // step from that chain.
  ADD_FAILURE() << "the step does not follow";
  return false;
}

Matcher* plainFirstOfKind(Matcher* M, Matcher::MatcherKind Kind) {
  while (M && M->getKind() != Kind)
    M = M->getNext();
  return M;
}

/// Puts a single step between `Link` and what it held.
void insertAt(MatcherChain& Link, MatcherChain Step) {
  // Overwrites whatever followed Step, so a longer chain passed here would lose its tail.
  Step->Next = std::move(Link);
  Link = std::move(Step);
}

/// Takes the step after `Before` out of the chain.
MatcherChain removeAfter(Matcher* Before) {
  // Before must have a successor. The step comes back alone, because its own tail is moved to
  // Before.
  MatcherChain Step = std::move(Before->Next);
  Before->Next = std::move(Step->Next);
  return Step;
}

// Gives the step that does the work of X on child C without moving there, or null if there is
// none. The forms reach different children: up to 7 for records and types, 3 for sameness, 4 for
// integers. A type check folds only for result 0.
MatcherChain childStepFor(const Matcher* X, unsigned C) {
  if (const auto* R = dyn_cast<RecordMatcher>(X); R && C < 8)
    return std::make_unique<RecordChildMatcher>(C, R->WhatFor, R->ResultNo);
  if (const auto* T = dyn_cast<CheckTypeMatcher>(X); T && T->ResNo == 0 && C < 8)
    return std::make_unique<CheckChildTypeMatcher>(C, T->Type);
  if (const auto* S = dyn_cast<CheckSameMatcher>(X); S && C < 4)
    return std::make_unique<CheckChildSameMatcher>(C, S->MatchNumber);
  if (const auto* I = dyn_cast<CheckIntegerMatcher>(X); I && C < 5)
    return std::make_unique<CheckChildIntegerMatcher>(C, I->Value);
  return nullptr;
}

/// Runs `Visit` on each branch of a scope, taken out of the scope while it runs.
template <typename Visitor>
void forEachBranch(ScopeMatcher& Scope, Visitor&& Visit) {
  for (MatcherChain& Child : Scope.Branches) {
    MatcherChain Taken = std::move(Child);
    Visit(Taken);
    Child = std::move(Taken);
  }
}

// Rewrites the chain at Ptr in place. After a rewrite it starts again at the same link, because
// the new neighbours may allow another one.
void plainContract(MatcherChain& Ptr, const CodeGenDAGPatterns& CGP) {
  Matcher* N = Ptr.get();
  if (!N)
    return;
  if (auto* Scope = dyn_cast<ScopeMatcher>(N))
    return forEachBranch(*Scope, [&](MatcherChain& Branch) { plainContract(Branch, CGP); });
  if (auto* Move = dyn_cast<MoveChildMatcher>(N)) {
    if (MatcherChain New = childStepFor(N->getNext(), Move->ChildNo)) {
      // The child form goes in front of the move and the original step is dropped: "MoveChild 1,
      // CheckInteger 5" becomes "CheckChildInteger 1 5, MoveChild 1". The move stays for the steps
      // that still follow it.
      insertAt(Ptr, std::move(New));
      removeAfter(N);
      return plainContract(Ptr, CGP);
    }
    if (isa<MoveParentMatcher>(N->getNext())) {
      // Going to a child and directly back does nothing, often because all steps between have been
      // folded. Both keeps the pair alive until the rest of the chain has been taken out of it.
      MatcherChain Both = std::move(Ptr);
      Ptr = std::move(Both->Next->Next);
      return plainContract(Ptr, CGP);
    }
  }
  if (auto* Emit = dyn_cast<EmitNodeMatcher>(N)) {
    Matcher* X = N->getNext();
    if (isa<MarkGlueResultsMatcher>(X) && isa<CompleteMatchMatcher>(X->getNext())) {
      // Puts the glue step in front of the node, which brings the node next to the completion, so
      // that the restart can try to join the two.
      MatcherChain Mark = removeAfter(N);
      insertAt(Ptr, std::move(Mark));
      return plainContract(Ptr, CGP);
    }
    if (const auto* CM = dyn_cast<CompleteMatchMatcher>(X)) {
      // The pattern's results must be the node's own, in order and without a gap. With a first
      // slot of 2, the results {2, 3} pass while {3} and {2, 4} do not; an empty list passes.
      bool InOrder = true;
      for (unsigned I = 0; I != CM->Results.size(); ++I)
        InOrder &= CM->Results[I] == Emit->FirstResultSlot + I;
      const TreePatternNode* Src = CM->Pattern.getSrcPattern();
      // If the root of the source pattern has a chain or gives out glue, the new node must have it
      // too, since it takes the place of that root.
      if (InOrder && (Emit->Node.HasChain || !Src->NodeHasProperty(SDNPHasChain, CGP)) &&
          (Emit->Node.HasOutGlue || !Src->NodeHasProperty(SDNPOutGlue, CGP))) {
        // The new step is built before the assignment destroys the old chain, into which Emit and
        // CM still point.
        Ptr = std::make_unique<MorphNodeToMatcher>(Emit->Node, CM->Pattern);
        return;
      }
    }
  }
  // The rest comes first, so an opcode check further down has already risen to the next place when
  // it is looked for below. "Record, CheckType, CheckOpcode" thus ends as "CheckOpcode, Record,
  // CheckType".
  plainContract(N->Next, CGP);
  if (isa<CheckTypeMatcher, CheckChildTypeMatcher, RecordMatcher>(N) &&
      isa<CheckOpcodeMatcher>(N->getNext())) {
    MatcherChain Opcode = removeAfter(N);
    insertAt(Ptr, std::move(Opcode));
    plainContract(Ptr, CGP);
  }
}

// Moves a check of a pattern predicate behind the steps it may trade places with, so that chains
// with different predicates can share the steps in front. The walk ends at the first such check of
// a chain, moved or not.
void plainSink(MatcherChain& Ptr) {
  Matcher* N = Ptr.get();
  if (!N)
    return;
  if (auto* Scope = dyn_cast<ScopeMatcher>(N))
    return forEachBranch(*Scope, plainSink);
  if (!isa<CheckPatternPredicateMatcher>(N))
    return plainSink(N->Next);
  if (!N->getNext()->isSafeToReorderWithPatternPredicate())
    return;
  MatcherChain P = std::move(Ptr);
  Ptr = std::move(P->Next);
  Matcher* L = Ptr.get();
  // Stops at the last step that may be passed, and the check goes directly behind it.
  while (L->getNext()->isSafeToReorderWithPatternPredicate())
    L = L->getNext();
  insertAt(L->Next, std::move(P));
}

/// Where the plain reading writes what kept groups apart; null for no trace.
raw_ostream* PlainTrace = nullptr;

// Merges options of the first scope in the chain that start with an equal step, then tries to turn
// what is left into a switch. It calls itself on the options and on the rests of each group, and
// may replace the scope at its link.
void plainFactor(MatcherChain& Start) {
  MatcherChain* Ptr = &Start;
  // Steps in front of the first scope are passed over; a chain without a scope stays as it is.
  while (*Ptr && !isa<ScopeMatcher>(Ptr->get()))
    Ptr = &(*Ptr)->Next;
  if (!*Ptr)
    return;
  auto* S = cast<ScopeMatcher>(Ptr->get());

  std::vector<MatcherChain> Options;
  for (MatcherChain& Child : S->Branches) {
    MatcherChain Taken = std::move(Child);
    // Options are factored before they are compared with each other, and one that becomes empty is
    // dropped.
    plainFactor(Taken);
    if (Taken)
      Options.push_back(std::move(Taken));
  }

  std::vector<MatcherChain> NewOptions;
  for (size_t I = 0; I < Options.size();) {
    MatcherChain& OSlot = Options[I++];
    Matcher* O = OSlot.get();
    if (I == Options.size()) {
      NewOptions.push_back(std::move(OSlot));
      continue;
    }
    std::vector<MatcherChain> Group;
    Group.push_back(std::move(OSlot));
    while (I < Options.size() && Options[I]->isEqual(O))
      Group.push_back(std::move(Options[I++]));

    // Looks past the direct neighbours for more members. An option may be pulled forward only over
    // options that contradict O: at most one of them and the group can match, so their order does
    // not matter.
    size_t J = I;
    while (J < Options.size()) {
      Matcher* T = Options[J].get();
      if (T->isEqual(O)) {
        Group.push_back(std::move(Options[J]));
        // Erasing brings the next option to position J, so J stays.
        Options.erase(Options.begin() + J);
        continue;
      }
      if (plainContradicts(T, O)) {
        ++J;
        continue;
      }
      if (isPlainSimplePredicate(O) || isPlainRecord(O)) {
        // Looks inside the option for a step of the same kind as O that can move to its front. If
        // it equals or contradicts O, moving it there settles the question.
        Matcher* M = plainFirstOfKind(T, O->getKind());
        if (M && M != T && plainCanMoveBefore(M, T) && (M->isEqual(O) || plainContradicts(M, O))) {
          MatcherChain Moved = unlinkNode(Options[J], M);
          insertAt(Options[J], std::move(Moved));
          // J stays, and the option is judged again by its new first step. That step is equal or
          // contradictory, so this cannot go on forever.
          continue;
        }
      }
      // Written only if at least one more option stands behind the one that blocked the group.
      if (PlainTrace && J + 1 < Options.size()) {
        *PlainTrace << "Couldn't merge this:\n";
        O->print(*PlainTrace, 4);
        *PlainTrace << "into this:\n";
        Options[J]->print(*PlainTrace, 4);
        Options[J + 1]->printOne(*PlainTrace);
        if (J + 2 < Options.size())
          Options[J + 2]->printOne(*PlainTrace);
        *PlainTrace << "\n";
      }
      break;
    }

    if (Group.size() == 1) {
      NewOptions.push_back(std::move(Group.front()));
      continue;
    }
    // Keeps the first step of one member for the whole group; the equal steps of the others are
    // destroyed with Group. The rests become branches of a new scope in their old order.
    MatcherChain Shared = std::move(Group.front());
    std::vector<MatcherChain> Rests;
    Rests.push_back(std::move(Shared->Next));
    for (size_t K = 1; K != Group.size(); ++K)
      Rests.push_back(std::move(Group[K]->Next));
    Shared->Next = std::make_unique<ScopeMatcher>(std::move(Rests));
    // The rests may again begin alike, now that the shared step is gone.
    plainFactor(Shared->Next);
    NewOptions.push_back(std::move(Shared));
  }

  // A scope with a single option is replaced by that option, and one with none by an empty chain.
  if (NewOptions.size() <= 1) {
    *Ptr = NewOptions.empty() ? nullptr : std::move(NewOptions.front());
    return;
  }

  // Unlike the rest, this is no plain reading: where an opcode would come twice, a switch would
  // never reach the second case, and the options stay in order.
  std::set<std::string> Opcodes;
  for (MatcherChain& Option : NewOptions)
    if (const auto* Check = dyn_cast<CheckOpcodeMatcher>(Option.get()))
      Opcodes.insert(Check->Opcode.getEnumName());
  if (std::ranges::all_of(NewOptions, [](auto& M) { return isa<CheckOpcodeMatcher>(*M); }) &&
      Opcodes.size() == NewOptions.size()) {
    std::vector<const SDNodeInfo*> Labels;
    std::vector<MatcherChain> Cases;
    for (MatcherChain& Option : NewOptions) {
      const SDNodeInfo& Opcode = cast<CheckOpcodeMatcher>(*Option).Opcode;
      Labels.push_back(&Opcode);
      // Takes just the rest of the chain, because the switch itself tests the opcode.
      Cases.push_back(std::move(Option->Next));
    }
    *Ptr = std::make_unique<SwitchOpcodeMatcher>(std::move(Labels), std::move(Cases));
    return;
  }

  // An option fits a type switch if its first type check asks for result 0, names a definite type
  // and can move to the front. iPTR is refused because it has no single value to serve as a label.
  const auto Switchable = [](MatcherChain& Option) {
    const Matcher* First = plainFirstOfKind(Option.get(), Matcher::CheckType);
    const auto* Check = First ? cast<CheckTypeMatcher>(First) : nullptr;
    return Check && Check->Type != MVT::iPTR && Check->ResNo == 0 &&
           plainCanMoveBefore(Check, Option.get());
  };
  if (std::ranges::all_of(NewOptions, Switchable)) {
    // Holds the position of a type's case plus one, so the zero of a fresh entry means that the
    // type has not been seen. Options of i32, f32 and i32 give two labels, and the third joins the
    // first case.
    std::map<int, unsigned> CaseOf;
    std::vector<MVT::SimpleValueType> Labels;
    std::vector<MatcherChain> Cases;
    for (MatcherChain& Option : NewOptions) {
      Matcher* Check = plainFirstOfKind(Option.get(), Matcher::CheckType);
      const MVT::SimpleValueType T = cast<CheckTypeMatcher>(Check)->Type;
      // The removed check is thrown away, since the switch or the single check made below tests
      // the type.
      unlinkNode(Option, Check);
      unsigned& Entry = CaseOf[T];
      if (!Entry) {
        Labels.push_back(T);
        Cases.push_back(std::move(Option));
        Entry = Cases.size();
        continue;
      }
      MatcherChain& Case = Cases[Entry - 1];
      // A case that already begins with a scope gets one more branch; otherwise both chains go
      // into a new scope. The earlier option stays in front, as the order of the patterns demands.
      if (auto* Scope = dyn_cast<ScopeMatcher>(Case.get())) {
        Scope->Branches.push_back(std::move(Option));
      } else {
        std::vector<MatcherChain> Both;
        Both.push_back(std::move(Case));
        Both.push_back(std::move(Option));
        Case = std::make_unique<ScopeMatcher>(std::move(Both));
      }
    }
    if (Cases.size() > 1) {
      *Ptr = std::make_unique<SwitchTypeMatcher>(std::move(Labels), std::move(Cases));
    } else {
      // All options asked for the same type, so one check in front of the merged case replaces the
      // switch.
      MatcherChain Check = std::make_unique<CheckTypeMatcher>(Labels.front(), 0);
      Check->Next = std::move(Cases.front());
      *Ptr = std::move(Check);
    }
    return;
  }

  // Neither switch is possible: the scope stays, with its regrouped options.
  S->Branches = std::move(NewOptions);
}

// Factoring comes last because it compares options by their first steps, which the two passes
// before it still change.
MatcherChain plainOptimize(std::vector<MatcherChain> Chains, const CodeGenDAGPatterns& CGP) {
  MatcherChain Root = std::make_unique<ScopeMatcher>(std::move(Chains));
  plainContract(Root, CGP);
  plainSink(Root);
  plainFactor(Root);
  return Root;
}

std::string printed(const Matcher* M) {
  std::string Text;
  raw_string_ostream OS(Text);
  if (M)
    M->print(OS, 0);
  else
    OS << "(nothing)\n";
  return OS.str();
}

// The database: seeded patterns on the selector tests' target.

const CodeGenDAGPatterns* Database = nullptr;
const RecordKeeper* DatabaseRecords = nullptr;

bool keepDatabase(raw_ostream&, RecordKeeper& Records) {
  DatabaseRecords = &Records;
  Database = new CodeGenDAGPatterns(Records); // Lives as long as the records do.
  // A result of true reports failure to RundelMain, so errors printed while reading also fail the
  // setup.
  return ErrorsPrinted != 0;
}

class MatcherOpt : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // The database is kept for the whole process, so if the suite is set up again, the command
    // line is not parsed a second time.
    if (Database)
      return;
    const char* Argv[] = {"unit-isel",
                          PATTERN_FILE,
                          "-I",
                          SEEDED_FOLDER,
                          "-I",
                          BENCH_FOLDER,
                          "-I",
                          EXAMPLES_INCLUDE,
                          "-o",
                          OUTPUT_FILE,
                          "-debug-only=isel-opt"};
    cl::ParseCommandLineOptions(std::size(Argv), Argv);
    DebugFlag = false; // Only the test of the trace wants it.
    ASSERT_EQ(RundelMain("unit-isel", keepDatabase), 0);
  }

  // Bound when the object of a test is created, which happens after the suite has been set up and
  // Database has its value.
  const CodeGenDAGPatterns& CGP = *Database;
};

/// Where two long texts first differ, with a few lines before; empty if they are the same. A full
/// comparison of texts of many thousand lines would take far too long.
std::string showDifference(const std::string& Real, const std::string& Plain) {
  if (Real == Plain)
    return "";
  // Also right if one text is the beginning of the other: the position is then the end of the
  // shorter one.
  const size_t At = std::ranges::mismatch(Real, Plain).in1 - Real.begin();
  size_t From = At;
  // Steps back over up to six line breaks or to the start of the text.
  for (int Lines = 0; From != 0 && Lines != 6; Lines += Real[--From] == '\n')
    ;
  // Up to At the texts are the same, so one starting position serves both.
  const auto Excerpt = [&](const std::string& Text) { return Text.substr(From, At - From + 200); };
  return "the optimiser gives\n" + Excerpt(Real) + "\n...\nwhere a plain reading gives\n" +
         Excerpt(Plain) + "\n...\n";
}

/// Each chain is built twice, once for each optimiser.
template <typename MakeChains>
void expectSameTree(MakeChains Make, bool CompareTable) {
  const CodeGenDAGPatterns& CGP = *Database;
  const MatcherChain Plain = plainOptimize(Make(), CGP);
  const MatcherChain Real = OptimizeMatcher(Make(), CGP);
  // Builds the chains once more, because the optimisers consumed theirs. It is called just for the
  // message of a failure.
  const auto Input = [&] {
    std::string Text;
    for (const MatcherChain& Chain : Make())
      Text += printed(Chain.get()) + "--\n";
    return Text;
  };
  const std::string Difference = showDifference(printed(Real.get()), printed(Plain.get()));
  // The chains of patterns are too many to show.
  ASSERT_TRUE(Difference.empty()) << Difference << (CompareTable ? "" : "from\n" + Input());
  if (!CompareTable)
    return;
  // Compares the emitted tables too, so a difference that the printed tree does not show would
  // still be found.
  std::string PlainTable, RealTable;
  raw_string_ostream PlainOS(PlainTable), RealOS(RealTable);
  EmitMatcherTable(Plain.get(), CGP, PlainOS);
  EmitMatcherTable(Real.get(), CGP, RealOS);
  ASSERT_TRUE(RealOS.str() == PlainOS.str()) << showDifference(RealOS.str(), PlainOS.str());
}

TEST_F(MatcherOpt, AgreesOnTheChainsOfPatterns) {
  std::vector<std::pair<const PatternToMatch*, unsigned>> Variants;
  // Variants are numbered from 0, and the converter returns null for the first number a pattern
  // does not have.
  for (const PatternToMatch& Pattern : CGP.getPatternsToMatch())
    for (unsigned Variant = 0; ConvertPatternToMatcher(Pattern, Variant, CGP); ++Variant)
      Variants.emplace_back(&Pattern, Variant);
  // Makes sure that there are enough chains for the comparison to mean something.
  ASSERT_GT(Variants.size(), 200u);

  for (unsigned Seed = 0; Seed != 40; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Random(Seed);
    auto Chosen = Variants;
    // Seed 0 keeps all variants in their original order. The other seeds shuffle them and keep at
    // least one.
    if (Seed != 0) {
      std::ranges::shuffle(Chosen, Random);
      Chosen.resize(std::uniform_int_distribution<size_t>(1, Chosen.size())(Random));
    }
    expectSameTree(
        [&] {
          std::vector<MatcherChain> Chains;
          for (const auto& [Pattern, Variant] : Chosen)
            Chains.push_back(ConvertPatternToMatcher(*Pattern, Variant, CGP));
          return Chains;
        },
        true);
  }
}

// Random chains. A step is described by a few numbers, so that the same chain can be built again.

struct Step {
  Matcher::MatcherKind Kind;
  // What the two numbers mean depends on the kind, as StepMaker::make reads them: A is mostly a
  // value or a position in a list, B mostly the number of a child or a result.
  unsigned A = 0, B = 0;
};

// Turns descriptions into real steps. The definitions are looked up once in the constructor, so
// building a chain again from the same numbers gives an equal one.
class StepMaker {
public:
  explicit StepMaker(const CodeGenDAGPatterns& CGP) : CGP(CGP) {
    const RecordKeeper& Records = *DatabaseRecords;
    // The order matters: a step refers to an opcode by its position here, and a test below uses 1
    // for "sub" and 4 for "jump".
    for (const char* Name : {"add", "sub", "divrem", "tglobaladdr", "jump", "fneg", "word", "bb"})
      Opcodes.push_back(&CGP.getSDNodeInfo(Records.getDef(Name)));
    for (const char* Name : {"small", "even"})
      Fragments.push_back(CGP.getPatternFragment(Records.getDef(Name)));
    Address = &CGP.getComplexPattern(Records.getDef("Address"));
    for (const char* Name : {"Word", "ShortValue", "Both"})
      Instructions.push_back(&CGP.getTarget().getInstruction(Records.getDef(Name)));
    std::vector<const PatternToMatch*> Chained, Glued;
    for (const PatternToMatch& Pattern : CGP.getPatternsToMatch()) {
      const TreePatternNode* Root = Pattern.getSrcPattern();
      // Picks one of three lists by the properties of the pattern's root, with glue deciding
      // before the chain. Each list takes at most two patterns.
      auto& Kind = Root->NodeHasProperty(SDNPOutGlue, CGP)    ? Glued
                   : Root->NodeHasProperty(SDNPHasChain, CGP) ? Chained
                                                              : Patterns;
      if (Kind.size() < 2)
        Kind.push_back(&Pattern);
    }
    Patterns.insert(Patterns.end(), Chained.begin(), Chained.end());
    Patterns.insert(Patterns.end(), Glued.begin(), Glued.end());
  }

  MatcherChain make(const Step& S) const {
    static const MVT::SimpleValueType Types[] = {MVT::i32, MVT::i64, MVT::f32, MVT::iPTR,
                                                 MVT::v2i64};
    static const char* const Names[] = {"SETEQ", "SETNE"};
    static const char* const TypeNames[] = {"i32", "i64"};
    switch (S.Kind) {
      case Matcher::CheckOpcode:
        // Numbers beyond the end of a list wrap around, here and in the other lists.
        return std::make_unique<CheckOpcodeMatcher>(*Opcodes[S.A % Opcodes.size()]);
      case Matcher::CheckType:
        return std::make_unique<CheckTypeMatcher>(Types[S.A % 5], S.B);
      case Matcher::CheckChildType:
        return std::make_unique<CheckChildTypeMatcher>(S.B, Types[S.A % 5]);
      case Matcher::CheckInteger:
        return std::make_unique<CheckIntegerMatcher>(S.A);
      case Matcher::CheckChildInteger:
        return std::make_unique<CheckChildIntegerMatcher>(S.B, S.A);
      case Matcher::RecordNode:
        return std::make_unique<RecordMatcher>("$r", S.A);
      case Matcher::RecordChild:
        return std::make_unique<RecordChildMatcher>(S.B, "$c", S.A);
      case Matcher::MoveChild:
        return std::make_unique<MoveChildMatcher>(S.A);
      case Matcher::MoveParent:
        return std::make_unique<MoveParentMatcher>();
      case Matcher::CheckSame:
        return std::make_unique<CheckSameMatcher>(S.A);
      case Matcher::CheckChildSame:
        return std::make_unique<CheckChildSameMatcher>(S.B, S.A);
      case Matcher::CheckPatternPredicate:
        return std::make_unique<CheckPatternPredicateMatcher>("hasFeature(" + std::to_string(S.A) +
                                                              ")");
      case Matcher::CheckPredicate:
        return std::make_unique<CheckPredicateMatcher>(TreePredicateFn(Fragments[S.A % 2]));
      case Matcher::CheckComplexPat:
        return std::make_unique<CheckComplexPatMatcher>(*Address, S.A, "$a", 3);
      case Matcher::CheckCondCode:
        return std::make_unique<CheckCondCodeMatcher>(Names[S.A % 2]);
      case Matcher::CheckValueType:
        return std::make_unique<CheckValueTypeMatcher>(TypeNames[S.A % 2]);
      case Matcher::CheckAndImm:
        return std::make_unique<CheckAndImmMatcher>(S.A);
      case Matcher::CheckFoldableChainNode:
        return std::make_unique<CheckFoldableChainNodeMatcher>();
      case Matcher::RecordMemRef:
        return std::make_unique<RecordMemRefMatcher>();
      case Matcher::CaptureGlueInput:
        return std::make_unique<CaptureGlueInputMatcher>();
      case Matcher::EmitInteger:
        return std::make_unique<EmitIntegerMatcher>(S.A, MVT::i32);
      case Matcher::MarkGlueResults:
        return std::make_unique<MarkGlueResultsMatcher>(ArrayRef<unsigned>{S.A});
      case Matcher::EmitNode: {
        MachineNode Node;
        Node.Instruction = Instructions[S.A % Instructions.size()];
        Node.VTs.push_back(MVT::i32);
        Node.Operands.push_back(0);
        Node.Operands.push_back(S.A % 2);
        // The lowest two bits of B choose chain and glue, and the third chooses the first result
        // slot. With B = 5 the node has a chain, no glue, and its results start at slot 3.
        Node.HasChain = S.B & 1;
        Node.HasOutGlue = S.B & 2;
        return std::make_unique<EmitNodeMatcher>(std::move(Node), 2 + (S.B & 4 ? 1 : 0));
      }
      case Matcher::CompleteMatch: {
        // Chosen so that completions both fit and miss the emitted node. For a first slot of 2,
        // the first three lists are in order and the last two are not; for 3, only the empty list
        // and {3} are.
        static const std::vector<unsigned> Results[] = {{}, {2}, {2, 3}, {3}, {2, 4}};
        return std::make_unique<CompleteMatchMatcher>(Results[S.B % 5],
                                                      *Patterns[S.A % Patterns.size()]);
      }
      default:
        ADD_FAILURE() << "no such step";
        return nullptr;
    }
  }

  // Each step is put in front of the chain so far, so the steps are taken from last to first.
  MatcherChain make(const std::vector<Step>& Steps) const {
    MatcherChain Chain;
    for (const Step& S : std::views::reverse(Steps))
      insertAt(Chain, make(S));
    return Chain;
  }

  const CodeGenDAGPatterns& CGP;
  std::vector<const SDNodeInfo*> Opcodes;
  std::vector<const TreePattern*> Fragments;
  const ComplexPattern* Address;
  std::vector<const CodeGenInstruction*> Instructions;
  std::vector<const PatternToMatch*> Patterns; ///< Two plain, two with a chain, one with glue.
};

/// Small ranges of values, so that equal and contradictory steps are common. Narrow chains are
/// mostly made of checks that contradict each other.
Step randomCheck(std::mt19937& Random, bool Narrow) {
  // Gives 0 to N - 1; N must not be zero, or the upper bound would wrap around.
  const auto Pick = [&](unsigned N) {
    return std::uniform_int_distribution<unsigned>(0, N - 1)(Random);
  };
  static const std::pair<Matcher::MatcherKind, unsigned> NarrowWeights[] = {
      {Matcher::CheckOpcode, 12},          {Matcher::CheckType, 6},
      {Matcher::CheckChildInteger, 6},     {Matcher::CheckInteger, 4},
      {Matcher::CheckChildType, 3},        {Matcher::RecordNode, 2},
      {Matcher::CheckPatternPredicate, 2},
  };
  static const std::pair<Matcher::MatcherKind, unsigned> WideWeights[] = {
      {Matcher::CheckOpcode, 14},      {Matcher::CheckType, 12},
      {Matcher::CheckChildType, 8},    {Matcher::CheckInteger, 7},
      {Matcher::CheckChildInteger, 9}, {Matcher::RecordNode, 6},
      {Matcher::RecordChild, 5},       {Matcher::MoveChild, 8},
      {Matcher::MoveParent, 6},        {Matcher::CheckSame, 3},
      {Matcher::CheckChildSame, 2},    {Matcher::CheckPatternPredicate, 6},
      {Matcher::CheckPredicate, 3},    {Matcher::CheckComplexPat, 3},
      {Matcher::CheckCondCode, 1},     {Matcher::CheckValueType, 2},
      {Matcher::CheckAndImm, 1},       {Matcher::CheckFoldableChainNode, 2},
      {Matcher::RecordMemRef, 1},      {Matcher::CaptureGlueInput, 1},
  };
  const auto Weights = Narrow ? ArrayRef(NarrowWeights) : ArrayRef(WideWeights);
  unsigned Total = 0;
  for (const auto& [Kind, Weight] : Weights)
    Total += Weight;
  // Walks the table and takes off weights until the choice falls within one. The narrow weights
  // add up to 35: a choice of 14 leaves 2 after the 12 of CheckOpcode, which falls within the 6 of
  // CheckType.
  unsigned Choice = Pick(Total);
  Matcher::MatcherKind Kind = Matcher::CheckOpcode;
  for (const auto& [K, Weight] : Weights) {
    if (Choice < Weight) {
      Kind = K;
      break;
    }
    Choice -= Weight;
  }
  // Lies on both sides of the limits in childStepFor: 3 and 4 for sameness, 4 and 5 for integers,
  // 7 and 8 for records and types.
  static const unsigned MoveChildren[] = {0, 1, 3, 4, 5, 7, 8};
  switch (Kind) {
    case Matcher::CheckOpcode:
      return {Kind, Pick(8)};
    case Matcher::CheckType:
      // One check in five asks for result 1, which neither folds into a child check nor fits a
      // type switch.
      return {Kind, Pick(5), unsigned(Pick(5) == 0)};
    case Matcher::CheckChildType:
      return {Kind, Pick(5), Pick(3)};
    case Matcher::CheckChildInteger:
    case Matcher::RecordChild:
      return {Kind, Pick(4), Pick(2)};
    case Matcher::MoveChild:
      return {Kind, MoveChildren[Pick(7)]};
    case Matcher::CheckChildSame:
      return {Kind, Pick(3), Pick(2)};
    default:
      return {Kind, Pick(4)};
  }
}

// Ends a chain with a completion, mostly behind an emitted node. The variants try the joining of
// the two with nothing between them, with a glue step between them, and with an integer in front.
std::vector<Step> randomEnd(std::mt19937& Random) {
  const auto Pick = [&](unsigned N) {
    return std::uniform_int_distribution<unsigned>(0, N - 1)(Random);
  };
  // Items in braces are evaluated from left to right, so the draws come in a fixed order.
  const Step Complete{Matcher::CompleteMatch, Pick(5), Pick(5)};
  const Step Emit{Matcher::EmitNode, Pick(3), Pick(8)};
  switch (Pick(5)) {
    case 0:
      return {Complete};
    case 1:
      return {{Matcher::EmitInteger, Pick(2)}, Emit, Complete};
    case 2:
      return {Emit, {Matcher::MarkGlueResults, Pick(2)}, Complete};
    default:
      return {Emit, Complete};
  }
}

/// Chains that often start alike, or alike but for the order of two steps.
std::vector<std::vector<Step>> randomChains(unsigned Seed) {
  std::mt19937 Random(Seed);
  const auto Pick = [&](unsigned N) {
    return std::uniform_int_distribution<unsigned>(0, N - 1)(Random);
  };
  std::vector<std::vector<Step>> Chains;
  std::vector<size_t> Checks; // The number of checks in front of the end of each chain.
  // Every fourth seed may make up to 60 chains, the others up to 16.
  const unsigned NumChains = 1 + Pick(Seed % 4 == 0 ? 60 : 16);
  for (unsigned I = 0; I != NumChains; ++I) {
    std::vector<Step> Chain;
    // Seven in ten of the chains after the first copy the beginning of an earlier one. The length
    // copied is at most its number of checks, so no completion ends up in the middle of a chain.
    if (!Chains.empty() && Pick(10) < 7) {
      const unsigned From = Pick(Chains.size());
      Chain.assign(Chains[From].begin(), Chains[From].begin() + Pick(Checks[From] + 1));
    }
    // A chain that copied nothing gets at least one check; the others may get none and then differ
    // only in their end.
    for (unsigned N = Pick(6) + (Chain.empty() ? 1 : 0); N; --N)
      Chain.push_back(randomCheck(Random, Seed % 3 == 1));
    if (Chain.size() > 1 && Pick(3) == 0) {
      // Swaps two neighbours, so that a shared step may stand one place later than in the chain it
      // came from.
      const unsigned At = Pick(Chain.size() - 1);
      std::swap(Chain[At], Chain[At + 1]);
    }
    // Counted before the end is added, for the copies above.
    Checks.push_back(Chain.size());
    for (const Step& S : randomEnd(Random))
      Chain.push_back(S);
    Chains.push_back(std::move(Chain));
  }
  return Chains;
}

TEST_F(MatcherOpt, AgreesOnRandomChains) {
  const StepMaker Maker(CGP);
  // The completions choose among these patterns by position, so the plain, chained and glued kinds
  // all have to be present.
  ASSERT_EQ(Maker.Patterns.size(), 5u);
  for (unsigned Seed = 0; Seed != 3000; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    const std::vector<std::vector<Step>> Chains = randomChains(Seed);
    expectSameTree(
        [&] {
          std::vector<MatcherChain> Built;
          for (const std::vector<Step>& Chain : Chains)
            Built.push_back(Maker.make(Chain));
          return Built;
        },
        false);
  }
}

// The check of an opcode can reach the front of its option after the group of that opcode has been
// formed: here the check of "sub" brings it past a type check that contradicts "jump", which has no
// results. A switch could not reach the second case of "jump", so the options stay a scope.
TEST_F(MatcherOpt, AnOpcodeThatComesTwiceMakesNoSwitch) {
  const StepMaker Maker(CGP);
  const Step Jump{Matcher::CheckOpcode, 4}, Sub{Matcher::CheckOpcode, 1};
  const Step Complete{Matcher::CompleteMatch};
  std::vector<MatcherChain> Chains;
  Chains.push_back(Maker.make({Jump, Complete}));
  Chains.push_back(Maker.make({Sub, Complete}));
  // The integer check holds the opcode back: contraction lifts an opcode check over a type check
  // or a record, but not over this one. "jump" is therefore still behind when its group is formed,
  // and comes to the front only when compared with "sub".
  Chains.push_back(
      Maker.make({{Matcher::CheckType, 0}, {Matcher::CheckInteger, 5}, Jump, Complete}));
  const MatcherChain Root = OptimizeMatcher(std::move(Chains), CGP);

  ASSERT_EQ(Root->getKind(), Matcher::Scope);
  std::vector<std::string> Starts;
  // Cuts each branch off at its completion, so that just the checks and their order are compared.
  for (const MatcherChain& Branch : Root->getBranches())
    Starts.push_back(printed(Branch.get()).substr(0, printed(Branch.get()).find("CompleteMatch")));
  EXPECT_EQ(Starts, (std::vector<std::string>{
                        "CheckOpcode ISD::JUMP\n",
                        "CheckOpcode ISD::SUB\n",
                        "CheckOpcode ISD::JUMP\nCheckType MVT::i32, ResNo=0\nCheckInteger 5\n",
                    }));
}

// The trace shows each option that kept a group from those behind it.
TEST_F(MatcherOpt, TracesWhatKeptGroupsApart) {
  const StepMaker Maker(CGP);
  unsigned Traced = 0;
  for (unsigned Seed = 0; Seed != 300; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    const std::vector<std::vector<Step>> Chains = randomChains(Seed);
    const auto Make = [&] {
      std::vector<MatcherChain> Built;
      for (const std::vector<Step>& Chain : Chains)
        Built.push_back(Maker.make(Chain));
      return Built;
    };
    std::string Plain;
    raw_string_ostream PlainOS(Plain);
    // Points to a stream local to this round, so it is set back to null before that stream is
    // gone.
    PlainTrace = &PlainOS;
    plainOptimize(Make(), CGP);
    PlainTrace = nullptr;

    // Switched on around the real optimiser alone, so that the captured text holds nothing but its
    // trace.
    DebugFlag = true;
    testing::internal::CaptureStderr();
    OptimizeMatcher(Make(), CGP);
    // Brings out anything still waiting in the stream before the capture ends.
    errs().flush();
    const std::string Real = testing::internal::GetCapturedStderr();
    DebugFlag = false;
    ASSERT_TRUE(Real == PlainOS.str()) << showDifference(Real, PlainOS.str());
    // Counts the seeds with a trace, so that the check after the loop can tell a real agreement
    // from one between empty texts.
    Traced += !Real.empty();
  }
  EXPECT_GT(Traced, 100u);
}

} // namespace
