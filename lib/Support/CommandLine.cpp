// The parse: matching each argument to an option and handing it its value.

#include "vorn/Support/CommandLine.h"

#include "CommandLineRegistry.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/Support/Allocator.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/Path.h"
#include "vorn/Support/ResponseFiles.h"
#include "vorn/Support/StringSaver.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#define DEBUG_TYPE "commandline"

namespace vorn::cl {
namespace {

/// An option as an argument mentions it. In -o= the value is empty; in -o there is none.
struct OptionUse {
  Option* Handler;
  StringRef Name;
  std::optional<StringRef> Value = std::nullopt;
};

/// Finds the option of "name" or "name=value".
std::optional<OptionUse> LookupOption(StringRef Text) {
  const auto [Name, Value] = Text.split('=');
  Option* const Found = GlobalParser->OptionsMap.lookup(Name);
  if (!Found)
    return std::nullopt;
  if (Name.size() == Text.size())
    return OptionUse{Found, Name};
  return OptionUse{Found, Name, Value};
}

/// Of the options that `Accept`, finds the one whose name is the longest start of `Text`.
std::optional<OptionUse> getOptionPred(StringRef Text, bool (*Accept)(const Option&)) {
  std::optional<OptionUse> Longest;
  for (const auto& [Name, Candidate] : GlobalParser->OptionsMap) {
    if (Text.starts_with(Name) && Accept(*Candidate) &&
        (!Longest || Name.size() > Longest->Name.size()))
      Longest = {Candidate, Name};
  }
  return Longest;
}

bool isGrouping(const Option& Candidate) { return Candidate.getFormatting() == Grouping; }

/// The spelling closest to the unknown `Text`, however distant; empty if there is none.
std::string FindNearestOption(StringRef Text) {
  if (Text.empty())
    return {};
  const auto [Left, Right] = Text.split('=');

  std::string Nearest;
  unsigned BestDistance = 0;
  for (const auto& Entry : GlobalParser->OptionsMap) {
    const Option& Candidate = *Entry.second;
    SmallVector<StringRef, 32> Names;
    Candidate.getExtraOptionNames(Names);
    if (Candidate.hasName())
      Names.push_back(Candidate.getName());

    const bool TakesValue = Candidate.getValueExpectedFlag() != ValueDisallowed;
    for (const StringRef Name : Names) {
      const unsigned Distance =
          Name.edit_distance(TakesValue ? Left : Text, /*AllowReplacements=*/true, BestDistance);
      if (Nearest.empty() || Distance < BestDistance) {
        BestDistance = Distance;
        Nearest = TakesValue && !Right.empty() ? (Name + "=" + Right).str() : Name.str();
      }
    }
  }
  return Nearest;
}

/// Gives an option its value, piece by piece if it asks for that; true on error.
bool CommaSeparateAndAddOccurrence(Option& Handler, unsigned Position, StringRef ArgName,
                                   StringRef Value, bool MultiArg) {
  SmallVector<StringRef, 8> Pieces;
  Value.split(Pieces, ',', /*MaxSplit=*/Handler.hasFlag(SplitAtCommas) ? -1 : 0);
  return std::ranges::any_of(Pieces, [&](StringRef Piece) {
    return Handler.addOccurrence(Position, ArgName, Piece, MultiArg);
  });
}

/// Gives an option the occurrence at `Args[Index]`; true on error. `Index` moves on over the
/// following arguments that the option takes as values.
bool ProvideOption(const OptionUse& Use, ArrayRef<const char*> Args, size_t& Index) {
  Option& Handler = *Use.Handler;
  std::optional<StringRef> Value = Use.Value;
  const auto TakeNextArgument = [&] {
    if (Index + 1 < Args.size())
      Value = Args[++Index];
    return Value.has_value();
  };

  const unsigned NumValues = Handler.getExtraValues();
  const ValueExpected Expectation = Handler.getValueExpectedFlag();
  if (Expectation == ValueRequired && !Value && !TakeNextArgument())
    return Handler.error("requires a value!");
  if (Expectation == ValueDisallowed && NumValues != 0)
    return Handler.error("multi-valued option specified with ValueDisallowed modifier!");
  if (Expectation == ValueDisallowed && Value)
    return Handler.error("does not allow a value! '" + *Value + "' specified.");
  if (NumValues == 0)
    return CommaSeparateAndAddOccurrence(Handler, Index, Use.Name, Value.value_or(""), false);

  for (unsigned Given = 0; Given != NumValues; ++Given, Value.reset()) {
    if (!Value && !TakeNextArgument())
      return Handler.error("not enough values!");
    if (CommaSeparateAndAddOccurrence(Handler, Index, Use.Name, *Value, /*MultiArg=*/Given != 0))
      return true;
  }
  return false;
}

/// One run over the arguments. It goes on after an error, so that the user sees all of them.
class ArgumentParse {
public:
  explicit ArgumentParse(ArrayRef<const char*> Args) : Args(Args) {}

  /// True when every argument was accepted.
  bool run() {
    checkPositionalOptions();
    for (Index = 1; Index < Args.size(); ++Index)
      handleArgument();
    assignPositionalValues();
    checkRequiredOptions();
    return !Failed;
  }

private:
  void checkPositionalOptions();
  void handleArgument();
  void handlePositionalArgument();
  void handleUnknownArgument(StringRef Name);
  std::optional<OptionUse> HandlePrefixedOrGroupedOption(StringRef Text);
  void assignPositionalValues();
  void dealOutValues();
  void dealOutValuesAndConsumeRest();
  void checkRequiredOptions();

  /// Gives a positional option the argument with this index.
  void givePositional(Option& Handler, size_t ArgIndex) {
    Failed |= ProvideOption({&Handler, Handler.getName(), Args[ArgIndex]}, {}, ArgIndex);
  }

  /// Starts an error message.
  raw_ostream& fail() {
    Failed = true;
    return errs() << Registry.ProgramBaseName << ": ";
  }

  const CommandLineParser& Registry = *GlobalParser;
  const ArrayRef<const char*> Args;
  size_t Index = 0;

  size_t NumPositionalRequired = 0;
  bool HasUnlimitedPositionals = false;
  /// The indices of the arguments that wait for a positional option.
  SmallVector<size_t, 4> PositionalVals;
  /// The positional option last named on the command line, which takes the values that follow.
  Option* ActivePositional = nullptr;
  bool SeenDashDash = false;
  bool Failed = false;
};

/// Counts the required positional options, and reports those that could never get a value.
void ArgumentParse::checkPositionalOptions() {
  const auto& Positionals = Registry.PositionalOpts;
  assert((!Registry.ConsumeAfterOpt || !Positionals.empty()) &&
         "Cannot specify cl::ConsumeAfter without a positional argument!");

  for (const Option* Positional : Positionals) {
    if (Positional->isRequired()) {
      ++NumPositionalRequired;
    } else if (Registry.ConsumeAfterOpt && Positionals.size() > 1) {
      Failed |= Positional->error(
          "error - this positional option will never be matched, because it does not Require a "
          "value, and a cl::ConsumeAfter option is active!");
    } else if (HasUnlimitedPositionals && !Positional->hasName()) {
      Positional->error(
          "error - option can never match, because another positional argument will match an "
          "unbounded number of values, and this option does not require a value!");
      fail() << "CommandLine Error: Option '" << Positional->getName() << "' is all messed up!\n"
             << Positionals.size();
    }
    HasUnlimitedPositionals |= Positional->isRepeatable();
  }
  HasUnlimitedPositionals |= Registry.ConsumeAfterOpt != nullptr;
}

void ArgumentParse::handleArgument() {
  const StringRef Argument = Args[Index];
  if (SeenDashDash || !Argument.starts_with('-') || Argument == "-") {
    handlePositionalArgument();
    return;
  }
  if (Argument == "--") {
    SeenDashDash = true;
    return;
  }

  const StringRef Text = Argument.substr(Argument.find_first_not_of('-'));
  std::optional<OptionUse> Use = LookupOption(Text);
  const bool NamesPositional = Use && Use->Handler->getFormatting() == PositionalFormat;
  if (NamesPositional)
    ActivePositional = Use->Handler;
  else if (ActivePositional && ActivePositional->hasFlag(EatsFollowingArgs))
    givePositional(*ActivePositional, Index);
  else if (Use || (Use = HandlePrefixedOrGroupedOption(Text)))
    Failed |= ProvideOption(*Use, Args, Index);
  else
    handleUnknownArgument(Text);
}

void ArgumentParse::handlePositionalArgument() {
  if (ActivePositional) {
    givePositional(*ActivePositional, Index);
    return;
  }
  if (Registry.PositionalOpts.empty()) {
    handleUnknownArgument(/*Name=*/"");
    return;
  }

  PositionalVals.push_back(Index);
  if (Registry.ConsumeAfterOpt && PositionalVals.size() >= NumPositionalRequired) {
    while (Index + 1 < Args.size())
      PositionalVals.push_back(++Index);
  }
}

void ArgumentParse::handleUnknownArgument(StringRef Name) {
  for (Option* CatchAll : Registry.CatchAllOpts)
    Failed |= CatchAll->addOccurrence(Index, "", Args[Index]);
  if (!Registry.CatchAllOpts.empty())
    return;

  fail() << "Unknown command line argument '" << Args[Index] << "'.  Try: '" << Args[0]
         << " -help'\n";
  if (const std::string Nearest = FindNearestOption(Name); !Nearest.empty())
    fail() << "Did you mean '-" << Nearest << "'?\n";
}

/// Reads `Text` as a name with its value attached, or as a run of grouped names. All of a group but
/// the last take effect at once; the last is the result.
std::optional<OptionUse> ArgumentParse::HandlePrefixedOrGroupedOption(StringRef Text) {
  std::optional<OptionUse> Use = getOptionPred(Text, [](const Option&) { return true; });
  if (Use && Use->Handler->getFormatting() == PrefixFormat) {
    Use->Value = Text.substr(Use->Name.size());
    return Use;
  }
  if (!Use || !isGrouping(*Use->Handler))
    return std::nullopt;

  while (Use && Use->Name.size() < Text.size()) {
    assert(Use->Handler->getValueExpectedFlag() != ValueRequired &&
           "a grouping option cannot require a value");
    size_t NoPosition = 0;
    Failed |= ProvideOption(*Use, {}, NoPosition);
    Text = Text.substr(Use->Name.size());
    Use = getOptionPred(Text, isGrouping);
  }
  return Use;
}

void ArgumentParse::assignPositionalValues() {
  const size_t NumOptions = Registry.PositionalOpts.size();
  if (PositionalVals.size() < NumPositionalRequired) {
    fail() << "Not enough positional command line arguments specified!\n"
           << "Must specify at least " << NumPositionalRequired
           << " positional arguments: See: " << Args[0] << " -help\n";
  } else if (!HasUnlimitedPositionals && PositionalVals.size() > NumOptions) {
    fail() << "Too many positional arguments specified!\n"
           << "Can specify at most " << NumOptions << " positional arguments: See: " << Args[0]
           << " -help\n";
  } else if (Registry.ConsumeAfterOpt) {
    dealOutValuesAndConsumeRest();
  } else {
    dealOutValues();
  }
}

/// Each option takes as many values as it can without starving a required one that follows.
void ArgumentParse::dealOutValues() {
  size_t Next = 0;
  size_t Reserved = NumPositionalRequired;
  for (Option* Positional : Registry.PositionalOpts) {
    if (Positional->isRequired())
      --Reserved;
    size_t Count = PositionalVals.size() - Next - Reserved;
    if (Count != 0 && Positional->getOccurrencesFlag() == ConsumeAfter)
      vorn_unreachable(
          "Internal error, unexpected NumOccurrences flag in positional argument processing!");
    if (!Positional->isRepeatable())
      Count = std::min<size_t>(Count, 1);
    for (; Count != 0; --Count)
      givePositional(*Positional, PositionalVals[Next++]);
  }
}

void ArgumentParse::dealOutValuesAndConsumeRest() {
  const auto& Positionals = Registry.PositionalOpts;
  size_t Next = 0;
  for (Option* Positional : Positionals) {
    if (Positional->isRequired() || (Positionals.size() == 1 && !PositionalVals.empty()))
      givePositional(*Positional, PositionalVals[Next++]);
  }
  while (Next != PositionalVals.size())
    givePositional(*Registry.ConsumeAfterOpt, PositionalVals[Next++]);
}

void ArgumentParse::checkRequiredOptions() {
  for (const auto& Entry : Registry.OptionsMap) {
    const Option& Named = *Entry.second;
    if (Named.isRequired() && Named.getOccurrenceCount() == 0)
      Failed |= Named.error("must be specified at least once!");
  }
}

} // namespace

void ParseCommandLineOptions(int Argc, const char* const* Argv, const char* Overview) {
  assert(GlobalParser->hasOptions() && "there are no options to parse for");

  BumpPtrAllocator Allocator;
  StringSaver Saver(Allocator);
  SmallVector<const char*, 20> Args(Argv, Argv + Argc);
  // A response file that cannot be read stays among the arguments, and is reported as one of them.
  ExpandResponseFiles(Saver, TokenizeGNUCommandLine, Args);
  if (Args.empty())
    Args.push_back("");

  GlobalParser->ProgramBaseName = sys::path::filename(Args[0]);
  GlobalParser->OverviewText = Overview;
  const bool Accepted = ArgumentParse(Args).run();

  DEBUG({
    dbgs() << "Args: ";
    for (const char* Argument : Args)
      dbgs() << Argument << ' ';
    dbgs() << '\n';
  });
  if (!Accepted)
    std::exit(1);
}

} // namespace vorn::cl
