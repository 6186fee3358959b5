// Registering options and categories, and counting occurrences.

#include "vorn/Support/CommandLineOption.h"

#include "CommandLineRegistry.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>

namespace vorn::cl {
namespace {

/// Makes `Name` select `Owner`. If the name is taken, says so and returns false.
bool claimName(StringRef Name, Option& Owner) {
  Option*& Slot = GlobalParser->OptionsMap[Name];
  if (Slot) {
    errs() << GlobalParser->ProgramBaseName << ": CommandLine Error: Option '" << Name
           << "' registered more than once!\n";
    return false;
  }
  Slot = &Owner;
  return true;
}

[[noreturn]] void reportInconsistency() {
  report_fatal_error("inconsistency in registered CommandLine options", /*WantCrashReport=*/true);
}

} // namespace

constinit ManagedStatic<CommandLineParser> GlobalParser;

const OptionCategory GeneralCategory("General options");

void OptionCategory::registerCategory() const {
  auto& Categories = GlobalParser->RegisteredOptionCategories;
  assert(std::ranges::none_of(Categories,
                              [&](const OptionCategory* Other) {
                                return StringRef(Other->getName()) == getName();
                              }) &&
         "two option categories have the same name");
  Categories.push_back(this);
}

void Option::addArgument() {
  CommandLineParser& Registry = *GlobalParser;
  bool Consistent = !hasName() || claimName(Name, *this);
  if (Formatting == PositionalFormat) {
    Registry.PositionalOpts.push_back(this);
  } else if (hasFlag(CatchUnknown)) {
    Registry.CatchAllOpts.push_back(this);
  } else if (Occurrences == ConsumeAfter) {
    if (Registry.ConsumeAfterOpt) {
      error("Cannot specify more than one option with cl::ConsumeAfter!");
      Consistent = false;
    }
    Registry.ConsumeAfterOpt = this;
  }
  if (!Consistent)
    reportInconsistency();
  Registered = true;
}

void Option::setArgStr(StringRef NewName) {
  if (Registered) {
    if (!claimName(NewName, *this))
      reportInconsistency();
    GlobalParser->OptionsMap.erase(Name);
  }
  Name = NewName;
}

void AddLiteralOption(Option& Owner, const char* Name) {
  if (!Owner.hasName() && !claimName(Name, Owner))
    reportInconsistency();
}

bool Option::addOccurrence(unsigned Position, StringRef ArgName, StringRef Value, bool MultiArg) {
  if (!MultiArg)
    ++OccurrenceCount;
  if (OccurrenceCount > 1 && Occurrences == AtMostOnce)
    return error("may only occur zero or one times!", ArgName);
  if (OccurrenceCount > 1 && Occurrences == ExactlyOnce)
    return error("must occur exactly one time!", ArgName);
  if (handleOccurrence(Position, ArgName, Value))
    return true;
  LastPosition = Position;
  return false;
}

bool Option::error(const Twine& Message, StringRef ArgName) const {
  // An option without a name is known to the user by its help text.
  if (ArgName.empty())
    errs() << HelpText;
  else
    errs() << GlobalParser->ProgramBaseName << ": for the -" << ArgName;
  errs() << " option: " << Message << '\n';
  return true;
}

} // namespace vorn::cl
