// The kinds of options that the generator does not have. Options stay registered for good, so each
// parse runs in a child.

#include "Sandbox.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/ResponseFiles.h"
#include "vorn/Support/StringSaver.h"
#include "vorn/Support/raw_ostream.h"

#include <gmock/gmock.h>

using namespace vorn;
using testing::HasSubstr;

namespace {

using Strings = cl::list<std::string>;

// Each test passes a lambda that declares its options as locals, calls the fixture's parse and
// prints what the options hold. The fixture stores the argument text, forks through the sandbox,
// and the child tokenizes and parses that text. What comes back is the exit status with standard
// output and standard error merged, so one comparison covers values, messages and early exits. The
// options must be declared before parse is called, and printed before the lambda returns.
struct Case {
  StringRef Arguments;
  Outcome Expected;
};

class CommandLine : public Sandbox {
protected:
  /// Runs `Tool`, which declares its options, calls `parse` and prints what they got.
  void check(const std::function<void()>& Tool, std::initializer_list<Case> Cases) {
    for (const Case& Each : Cases)
      EXPECT_EQ(run(Tool, Each.Arguments), Each.Expected) << Each.Arguments;
  }

  Outcome run(const std::function<void()>& Tool, StringRef WithArguments) {
    // This has to precede the fork, because the child reads the text from its own copy of the
    // fixture.
    Arguments = WithArguments;
    return inChild(Tool);
  }

  void parse(const char* Overview = nullptr) const {
    BumpPtrAllocator Allocator;
    StringSaver Saver(Allocator);
    // The path shows which messages use the whole name and which only its last part: errors begin
    // with "tool:", while the hint for missing positionals says "bin/tool -help".
    SmallVector<const char*, 8> Args = {"bin/tool"};
    cl::TokenizeGNUCommandLine(Arguments, Saver, Args);
    cl::ParseCommandLineOptions(Args.size(), Args.data(), Overview);
  }

private:
  // A view only, so the text must outlive the child's run; the callers pass string literals.
  StringRef Arguments;
};

std::string show(const Strings& List) { return '[' + join(List, "|") + ']'; }

TEST(ResponseFiles, Tokenizer) {
  // Outside quotes a backslash escapes a space or another backslash but stays before other
  // characters, as in c:\dir; at the very end it stays too. Empty quotes yield no argument, an
  // unclosed quote runs to the end with its spaces, and \r\n marks a single line end. The last
  // text needs its explicit length to reach past the NUL, which separates arguments.
  const std::pair<StringRef, StringRef> Cases[] = {
      {" a\tb\r\nc ", "a|b|EOL|c"},
      {R"(a"b c"d 'e"f' "" '')", R"(ab cd|e"f)"},
      {R"(a\ b c:\dir\\x "\"\n" end\)", R"(a b|c:\dir\x|"\n|end\)"},
      {"'one\ntwo' \"open  ", "one\ntwo|open  "},
      {StringRef("a\0b", 3), "a|b"},
  };
  for (const auto& [Text, Expected] : Cases) {
    BumpPtrAllocator Allocator;
    StringSaver Saver(Allocator);
    SmallVector<const char*, 8> Args;
    // With this flag a line end becomes a null pointer in the list, which the callback below turns
    // into "EOL".
    cl::TokenizeGNUCommandLine(Text, Saver, Args, /*MarkEOLs=*/true);
    EXPECT_EQ(join(Args, "|", [](const char* Arg) { return Arg ? Arg : "EOL"; }), Expected);
  }
}

TEST_F(CommandLine, GroupedFlags) {
  const auto Tool = [&] {
    const cl::opt<bool> A("a", cl::Grouping), B("b", cl::Grouping), BC("bc", cl::Grouping);
    const Strings Unknown(cl::CatchUnknown);
    parse();
    outs() << A << B << BC << show(Unknown);
  };
  // A whole name wins over single letters: after a, the rest of -abc is bc, so b stays 0. In -axb
  // the a is already set when x fails; the entire argument then goes to the unknown ones and b is
  // never reached.
  check(Tool, {{"-ba", {0, "110[]"}},
               {"-abc", {0, "101[]"}},
               {"-axb word --y=1", {0, "100[-axb|word|--y=1]"}},
               {"-aa", {1, "tool: for the -a option: may only occur zero or one times!\n"}}});
}

TEST_F(CommandLine, SeveralValuesInOneOccurrence) {
  const auto Tool = [&] {
    const Strings Pieces("p", cl::SplitAtCommas);
    Strings Pair("pair", cl::ExactlyOnce);
    // The count includes a value given after the equals sign: -pair=x has one of two and fails.
    // The values are taken blindly, so -y is one although it looks like an option. It stands at
    // position 4, counting the program as 0.
    Pair.setExtraValues(2);
    parse();
    outs() << show(Pieces) << show(Pair) << Pair.getPosition(1);
  };
  check(Tool,
        {{"-p=a,b, -pair x -y", {0, "[a|b|][x|-y]4"}},
         {"-pair=x", {1, "tool: for the -pair option: not enough values!\n"}},
         {"", {1, "tool: for the -pair option: must be specified at least once!\n"}},
         {"-pair=a b -pair=c", {1, "tool: for the -pair option: must occur exactly one time!\n"}}});
}

TEST_F(CommandLine, PositionalValuesAreDealtOut) {
  const auto Tool = [&] {
    // Values go out in order of declaration, but the required options are provided for first. With
    // "a 1" the two values are needed by Inputs and Count, so Mode stays empty; with four values
    // Mode gets "a", Inputs takes the middle two and Count reads 0x10 as 16.
    const cl::opt<std::string> Mode(cl::PositionalFormat);
    const Strings Inputs(cl::PositionalFormat, cl::AtLeastOnce);
    const cl::opt<unsigned> Count(cl::PositionalFormat, cl::ExactlyOnce, cl::desc("<count>"));
    const Strings Tail("tail", cl::PositionalFormat, cl::EatsFollowingArgs);
    parse();
    outs() << *Mode << show(Inputs) << Count << show(Tail);
  };
  check(Tool, {{"a 1", {0, "[a]1[]"}},
               {"a b c 0x10", {0, "a[b|c]16[]"}},
               {"a 1 -tail x -help", {0, "[a]1[x|-help]"}},
               {"a b", {1, "<count> option: 'b' value invalid for uint argument!\n"}},
               {"a",
                {1,
                 "tool: Not enough positional command line arguments specified!\n"
                 "Must specify at least 2 positional arguments: See: bin/tool -help\n"}}});
}

TEST_F(CommandLine, TheRestFollowsTheRequiredPositionals) {
  const auto Tool = [&] {
    const cl::opt<bool> Flag("f");
    const cl::opt<std::string> Host(cl::PositionalFormat, cl::ExactlyOnce);
    const cl::opt<std::string> Script(cl::PositionalFormat, cl::ExactlyOnce);
    const Strings Rest(cl::ConsumeAfter);
    parse();
    outs() << Flag << *Host << *Script << show(Rest);
  };
  // An option between the two required values is still parsed. Once both are filled, everything
  // goes to the rest unread, even -f and the double dash.
  check(Tool, {{"h -f s", {0, "1hs[]"}}, {"h s -f -- x", {0, "0hs[-f|--|x]"}}});
}

TEST_F(CommandLine, InconsistentDeclarations) {
  // The clash is with the library's own help option and is found on construction. No parse has run
  // by then, so nothing stands before the colon.
  EXPECT_EQ(inChild([] { cl::opt<bool> Clash("help"); }),
            (Outcome{1,
                     ": CommandLine Error: Option 'help' registered more than once!\n"
                     "VORN ERROR: inconsistency in registered CommandLine options\n"}));

  const auto Tool = [&] {
    // An unbounded list leaves nothing for a positional declared after it. The parse reports that
    // even with no arguments.
    const Strings Greedy(cl::PositionalFormat);
    const cl::opt<std::string> Starved(cl::PositionalFormat, cl::desc("<starved>"));
    parse();
  };
  const Outcome Run = run(Tool, "");
  EXPECT_EQ(Run.Status, 1);
  EXPECT_THAT(Run.Output, HasSubstr("<starved> option: error - option can never match"));
}

// The last value is deliberately absent from the table below, so an option holding it has no name
// to print.
enum Pace { Slow, Fast, Unnamed };

cl::ValuesClass<Pace> paces() {
  return cl::values<Pace>({{"slow", Slow, "Take care"}, {"fast", Fast, "Hurry"}});
}

TEST_F(CommandLine, ANamedEnumerationUnderItsOwnHeading) {
  const auto Tool = [&] {
    const cl::OptionCategory Empty("Attic"), Tuning("Basics", "How to go about it");
    // The only option under this heading is never shown, so -help drops the heading, while
    // -help-hidden prints it with a note that it has no options.
    const cl::opt<bool> Secret("secret", cl::NeverShown, cl::cat(Empty));
    cl::opt<Pace> Speed("speed", cl::desc("The pace\nof the work"), paces(), cl::cat(Tuning));
    // Renaming after construction must replace the first name entirely: -pace works and -speed is
    // unknown.
    Speed.setArgStr("pace");
    parse("Does things");
    outs() << *Speed;
  };
  check(Tool,
        {{"-pace fast", {0, "1"}},
         {"-pace=warp", {1, "tool: for the -pace option: Cannot find option named 'warp'!\n"}}});
  EXPECT_THAT(run(Tool, "-speed=fast").Output, HasSubstr("Unknown command line argument"));
  EXPECT_THAT(run(Tool, "-help").Output, testing::StartsWith(R"(OVERVIEW: Does things
USAGE: tool [options]

OPTIONS:

Basics:
How to go about it

  -pace      - The pace
               of the work
    =slow    -   Take care
    =fast    -   Hurry

Generic Options:
)"));
  EXPECT_THAT(run(Tool, "-help-hidden").Output,
              HasSubstr("\nAttic:\n\n  This option category has no options.\n"));
}

TEST_F(CommandLine, ValueListing) {
  const auto Tool = [&] {
    unsigned Variable = 7;
    const cl::opt<unsigned, true> Size("size", cl::location(Variable));
    const cl::opt<bool> Flag("flag");
    const cl::opt<std::string> Text("text");
    const cl::opt<Pace> Speed("pace", paces());
    const cl::opt<Pace> Odd("odd", paces(), cl::init(Unnamed));
    parse();
    const cl::Option* const Options[] = {&Size, &Flag, &Text, &Speed, &Odd};
    // Without force, a value is listed only if it differs from a known default: -size=7 equals the
    // 7 found in Variable, and Text has no default to differ from. Values are padded to eight
    // columns, which the nine digits of 123456789 overrun.
    for (const cl::Option* Each : Options)
      Each->printOptionValue(outs(), 6, /*Force=*/Flag);
  };
  check(Tool, {{"-size=7 -text=x -pace=fast", {0, "  -pace  = fast     (default: slow)\n"}},
               {"-flag -size=123456789", {0, R"(  -size  = 123456789 (default: 7)
  -flag  = 1        (default: 0)
  -text  =          (default: *no default*)
  -pace  = slow     (default: slow)
  -odd   = *unknown option value*
)"}}});
}

TEST_F(CommandLine, VersionPrinters) {
  const auto Extended = [&] {
    cl::addExtraVersionPrinter([] { outs() << "more\n"; });
    parse();
  };
  // The added printer runs after the standard text, of which only the end is compared; an
  // overriding printer leaves nothing of it.
  EXPECT_THAT(run(Extended, "-version").Output, testing::EndsWith("(unknown)\n\nmore\n"));

  const auto Replaced = [&] {
    cl::overrideVersionPrinter([] { outs() << "mine\n"; });
    parse();
  };
  check(Replaced, {{"-version", {0, "mine\n"}}});
}

} // namespace
