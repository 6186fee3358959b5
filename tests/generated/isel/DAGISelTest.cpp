// Runs DAG selectors: those of seeded patterns against what the naive matcher of selection.py
// makes of the same graphs, and that of Steps.rdl against results worked out by hand.

#include "Bench.h"

#include <gmock/gmock.h>
#include <fstream>

using namespace vorn;

namespace {

// Selects graphs written as text and compares the outcome, also text, with what is expected.
// `Selector` holds the hand-written predicates that patterns call, and the structs derived from it
// include a generated selector in the class body, where its code can reach those members. The
// seeded selectors run under one typed fixture that reads its cases from generated files, while
// the others are tested against outcomes spelled out below. `Features` stays as set from one
// `select()` to the next, so a test sets it before it selects.
struct Selector : BenchSelector<SelectionDAGISel> {
  bool selectAddress(SDValue N, SDValue& Base, SDValue& Offset) {
    // The constant has to be the second operand. ADD(a, 4) and OR(a, 4) both give `Base` = a and
    // `Offset` = #4, while OR(a, b) fails and leaves both outputs untouched.
    if ((N->Opcode != ISD::ADD && N->Opcode != ISD::OR) || N->Operands[1]->Opcode != ISD::Constant)
      return false;
    Base = N->Operands[0];
    Offset = makeImmediate(N->Operands[1]->Value, MVT::i32);
    return true;
  }

  /// Hands back all that it is given.
  bool selectContext(SDNode* Root, SDNode* Parent, SDValue N, SDValue& First, SDValue& Second,
                     SDValue& Chain) {
    // In the Steps case SREM(1, SUB(2, a)) the root is the SREM, the parent is the SUB and N is a,
    // which comes back as the chain. The expected outcome thus shows whether the three arrive in
    // the right places.
    std::tie(First, Second, Chain) = std::tuple(SDValue{Root}, SDValue{Parent}, N);
    return true;
  }

  const MatcherTable& load() {
    // Selected only for its effect on the table; the outcome is dropped. Any graph that parses
    // would do.
    select("a");
    return getTable();
  }
};

struct Steps : Selector {
#include "Steps-dag-isel.inc"
};
struct Quoted : Selector {
#include "Quoted-dag-isel.inc"
};
struct Spelled : Selector {
  /// The other operand of a product by `Factor`.
  template <int Factor>
  bool selectScaled(SDValue N, SDValue& Other) {
    // With a `Factor` of 8, MUL(b, 8) passes and yields b, while MUL(b, 4) fails. A constant in
    // first place is not looked for.
    if (N->Opcode != ISD::MUL || !N->Operands[1]->is(ISD::Constant, Factor))
      return false;
    Other = N->Operands[0];
    return true;
  }

#include "Spelled-dag-isel.inc"
};
struct Few : Selector {
#include "Few-dag-isel.inc"
  // Begins the names of the generated files that the typed tests open, here Few-model.txt and
  // Few-dag-isel.inc. A selector needs this member to be listed in `SeededSelectors`.
  static constexpr const char* Name = "Few";
};
struct Some : Selector {
#include "Some-dag-isel.inc"
  static constexpr const char* Name = "Some";
};
struct Many : Selector {
#include "Many-dag-isel.inc"
  static constexpr const char* Name = "Many";
};
struct Padded : Selector {
#include "Padded-dag-isel.inc"
  static constexpr const char* Name = "Padded";
};
// Has no `Name`, since it is not in the typed suite: only the bytes of its table are compared,
// with those of `Many`.
struct ManyWithoutComments : Selector {
#include "ManyWithoutComments-dag-isel.inc"
};
struct PaddedWithoutComments : Selector {
#include "PaddedWithoutComments-dag-isel.inc"
};

template <typename Generated>
struct SeededSelector : testing::Test {
  // A file that cannot be opened gives a stream in a failed state, from which the reading loops
  // get nothing; no error is raised here.
  static std::ifstream open(const char* Suffix) {
    return std::ifstream(std::string(GENERATED_FOLDER "/") + Generated::Name + Suffix);
  }

  Generated ISel;
};
using SeededSelectors = testing::Types<Few, Some, Many, Padded>;
TYPED_TEST_SUITE(SeededSelector, SeededSelectors);

TYPED_TEST(SeededSelector, AgreesWithTheNaiveMatcher) {
  std::ifstream Cases = this->open("-model.txt");
  unsigned NumCases = 0;
  // A case takes three lines: the feature bits, the graph and the expected outcome. The bits go
  // straight into the selector, so they are in force before it selects; 5 turns on features 0 and
  // 2. `std::ws` eats the line break after the number, without which the first `getline` would
  // read an empty graph.
  for (std::string Graph, Expected; Cases >> this->ISel.Features >> std::ws; ++NumCases) {
    getline(Cases, Graph);
    getline(Cases, Expected);
    // An ASSERT, so that the first disagreement ends the test instead of being followed by one for
    // many later cases.
    ASSERT_EQ(this->ISel.select(Graph), Expected)
        << Graph << " with features " << this->ISel.Features;
  }
  // Without this, a missing or empty file would pass, with no case run.
  EXPECT_GT(NumCases, 0u);
}

TYPED_TEST(SeededSelector, CommentsGiveTheTruePositions) {
  std::ifstream Text = this->open("-dag-isel.inc");
  std::vector<size_t> Boundaries, SkipTargets;
  for (std::string Line; getline(Text, Line);) {
    if (Line.starts_with("/*") && std::isdigit(Line[2]))
      Boundaries.push_back(std::stoul(Line.substr(2)));
    // Only the first arrow of a line counts, and only with a digit right behind it, which passes
    // over the arrows of member accesses.
    if (const size_t Arrow = Line.find("->"); Arrow != Line.npos && std::isdigit(Line[Arrow + 2]))
      SkipTargets.push_back(std::stoul(Line.substr(Arrow + 2)));
  }
  const MatcherTable& Table = this->ISel.load();
  // Compared as sequences, so the order in the text must also be that of the table.
  EXPECT_EQ(Boundaries, Table.Boundaries);
  EXPECT_EQ(SkipTargets, Table.SkipTargets);
}

// Loading a table checks its skips; this shows that those at the edges of a width were among them.
TEST(DAGSelector, SkipsLandOnBoundariesWhereTheirWidthChanges) {
  // 127 and 16383 are the largest numbers of 7 and 14 bits, and 128 and 16384 are the next ones
  // up. Other sizes may occur besides these.
  Padded ISel;
  const MatcherTable& Table = ISel.load();
  for (const MatcherOpcode Opcode : {OPC_Scope, OPC_SwitchOpcode, OPC_SwitchType})
    EXPECT_THAT(Table.SkipSizes.at(Opcode), testing::IsSupersetOf({127u, 128u, 16383u, 16384u}));
}

TEST(DAGSelector, OmittingCommentsKeepsTheBytes) {
  // The temporary selectors live until the end of the full expression, so the references that
  // `load()` returns are used while both still exist.
  EXPECT_EQ(ManyWithoutComments().load().Bytes, Many().load().Bytes);
  EXPECT_EQ(PaddedWithoutComments().load().Bytes, Padded().load().Bytes);
}

TEST(DAGSelector, NamesInCommentsLeaveTheTableWhole) {
  EXPECT_EQ(Quoted().select("SUB(a, b)"), "Word(a, b)");
}

TEST(DAGSelector, CallsTemplatesAndNamesFromTheGlobalNamespace) {
  Spelled ISel;
  // The two products differ only in whether the operand is repeated, which decides between Word
  // and OtherWord.
  EXPECT_EQ(ISel.select("MUL(a, a)"), "Word(a, a)");
  EXPECT_EQ(ISel.select("MUL(a, b)"), "OtherWord(a, b)");
  EXPECT_EQ(ISel.select("SREM(a, MUL(b, 8))"), "Word(a, b)");
  EXPECT_EQ(ISel.select("SREM(a, MUL(b, 4))"), "no match");
}

TEST(DAGSelector, TakesEveryKindOfStep) {
  // Keeps the cases below meaningful: should a change to the registers or classes make these
  // numbers small, the build fails instead of the test quietly losing its large values.
  static_assert(Bench::R253 == 255 && Bench::Only239RegClassID >= 128);
  const std::pair<StringRef, std::string> Cases[] = {
      {"SUB(a, b)", "Conditional(a, #14, %none, b)"},
      {"SUB(a, 0)", "a"},
      {"SUB(0, a)", "Word(%R253, %R254, a)"},
      {"SUB(-1, a)", "COPY_TO_REGCLASS(a, #" + std::to_string(Bench::Only239RegClassID) + ")"},
      {"TRUNC(a:i64)", "EXTRACT_SUBREG(a:i64, #" + std::to_string(Bench::High) + ")"},
      {"SDIV(a, b)", "copy a to %R7; Word+gluein(b)"},
      {"DIVREM:i32:i32(a, b)", "Both:i32:i32(a, b)"},
      {"DIVREM:i64:i64(a:i64, b:i64)", "no match"},
      {"UDIV(a, b)", "Both:i32:i32(a, b)"},
      {"UREM(a, TEST(b))", "glue from TEST(b); Word+glueout(a, b)"},
      {"CALL(chain, f, a)",
       "glue into CALL(chain, f, a); chains CALL(chain, f, a); "
       "Word+chain+gluein+glueout+variadic1(f)"},
      {"PURE_INTRINSIC(1, a)", "Word(a)"},
      {"PURE_INTRINSIC(2, a)", "no match"},
      {"ADD(a, 4)", "Word(a, #4)"},
      {"OR(a, 4)", "Word(a, #4)"},
      {"OR(a, b)", "no match"},
      {"SREM(a, ADD(b, 4))", "Word(#4, a, b)"},
      {"SREM(1, SUB(2, a))", "chains a; Word+chain(SREM(1, SUB(2, a)), SUB(2, a))"},
      {"SEXT_FROM(LOAD.s8(chain, p), i8)",
       "memory LOAD.s8(chain, p); fold LOAD.s8(chain, p); chains LOAD.s8(chain, p); "
       "Word+chain(ShortValue+chain+memory(p))"},
  };
  // One selector takes the whole list in turn, so anything left over from one graph could show up
  // in the outcome of the next.
  Steps ISel;
  for (const auto& [Graph, Expected] : Cases)
    EXPECT_EQ(ISel.select(Graph), Expected) << Graph;
}

} // namespace
