// The built-in options, and the help and version texts that they print.

#include "vorn/Support/CommandLine.h"

#include "CommandLineRegistry.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/Support/Host.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <vector>

namespace vorn::cl {
namespace {

/// The options to list, by name. One with several names is listed once, under the name that the
/// registry's map yields first.
std::vector<const Option*> sortOpts(bool IncludeHidden) {
  std::map<StringRef, const Option*> ByName;
  SmallPtrSet<const Option*, 32> Seen;
  for (const auto& [Name, Candidate] : GlobalParser->OptionsMap) {
    const OptionHidden Visibility = Candidate->getVisibility();
    const bool IsListed = Visibility == Shown || (Visibility == HiddenFromHelp && IncludeHidden);
    if (IsListed && Seen.insert(Candidate).second)
      ByName.emplace(Name, Candidate);
  }

  std::vector<const Option*> Sorted;
  for (const auto& [Name, Listed] : ByName)
    Sorted.push_back(Listed);
  return Sorted;
}

void printUsage(raw_ostream& OS) {
  const CommandLineParser& Registry = *GlobalParser;
  if (Registry.OverviewText)
    OS << "OVERVIEW: " << Registry.OverviewText << '\n';

  OS << "USAGE: " << Registry.ProgramBaseName << " [options]";
  for (const Option* Positional : Registry.PositionalOpts) {
    if (Positional->hasName())
      OS << " --" << Positional->getName();
    OS << ' ' << Positional->getHelpText();
  }
  if (Registry.ConsumeAfterOpt)
    OS << ' ' << Registry.ConsumeAfterOpt->getHelpText();
  OS << "\n\n";
}

/// The storage of a help option: assigning true prints the help and ends the process.
class HelpPrinter {
public:
  explicit HelpPrinter(bool IncludeHidden) : IncludeHidden(IncludeHidden) {}
  virtual ~HelpPrinter() = default;

  void operator=(bool Given) const {
    if (!Given)
      return;
    const std::vector<const Option*> Options = sortOpts(IncludeHidden);
    size_t GlobalWidth = 0;
    for (const Option* Listed : Options)
      GlobalWidth = std::max(GlobalWidth, Listed->getOptionWidth());

    printUsage(outs());
    outs() << "OPTIONS:\n";
    printOptions(outs(), Options, GlobalWidth);
    std::exit(0);
  }

protected:
  virtual void printOptions(raw_ostream& OS, ArrayRef<const Option*> Options,
                            size_t GlobalWidth) const {
    for (const Option* Listed : Options)
      Listed->printOptionInfo(OS, GlobalWidth);
  }

  const bool IncludeHidden;
};

/// Lists the options under the headings of their categories.
class CategorizedHelpPrinter final : public HelpPrinter {
public:
  using HelpPrinter::HelpPrinter;
  using HelpPrinter::operator=;

private:
  static bool OptionCategoryCompare(const OptionCategory* Left, const OptionCategory* Right) {
    return StringRef(Left->getName()) < StringRef(Right->getName());
  }

  void printOptions(raw_ostream& OS, ArrayRef<const Option*> Options,
                    size_t GlobalWidth) const override {
    auto Categories = GlobalParser->RegisteredOptionCategories;
    std::ranges::sort(Categories, OptionCategoryCompare);

    for (const OptionCategory* Category : Categories) {
      std::vector<const Option*> Members;
      std::ranges::copy_if(Options, std::back_inserter(Members),
                           [&](const Option* Listed) { return Listed->getCategory() == Category; });
      if (Members.empty() && !IncludeHidden)
        continue;

      OS << '\n' << Category->getName() << ":\n";
      if (Category->getDescription())
        OS << Category->getDescription() << '\n';
      OS << '\n';
      if (Members.empty())
        OS << "  This option category has no options.\n";
      HelpPrinter::printOptions(OS, Members, GlobalWidth);
    }
  }
};

/// The storage of -help and -help-hidden, which use headings when there are several.
struct HelpPrinterWrapper {
  const HelpPrinter& PlainPrinter;
  const CategorizedHelpPrinter& GroupedPrinter;

  void operator=(bool Given) const;
};

void (*OverrideVersionPrinter)() = nullptr;
ManagedStatic<std::vector<void (*)()>> ExtraVersionPrinters;

/// The storage of -version: assigning true prints the version and ends the process.
struct VersionPrinter {
  static void print() {
    const StringRef CPU = sys::getHostCPUName();
    outs() << "VORN (" VORN_WEB_ADDRESS "):\n"
           << "  VORN version " VORN_VERSION "\n"
           << "  Optimized build with assertions.\n"
           << "  Built " __DATE__ " (" __TIME__ ").\n"
           << "  Default target: " << sys::getDefaultTargetTriple() << '\n'
           << "  Host CPU: " << (CPU == "generic" ? "(unknown)" : CPU) << '\n';
  }

  void operator=(bool Given) const {
    if (!Given)
      return;
    if (OverrideVersionPrinter) {
      OverrideVersionPrinter();
    } else {
      print();
      if (!ExtraVersionPrinters->empty())
        outs() << '\n';
      for (const auto Printer : *ExtraVersionPrinters)
        Printer();
    }
    std::exit(0);
  }
};

HelpPrinter UncategorizedNormalPrinter(/*IncludeHidden=*/false);
HelpPrinter UncategorizedHiddenPrinter(/*IncludeHidden=*/true);
const CategorizedHelpPrinter CategorizedNormalPrinter(/*IncludeHidden=*/false);
const CategorizedHelpPrinter CategorizedHiddenPrinter(/*IncludeHidden=*/true);
HelpPrinterWrapper WrappedNormalPrinter{UncategorizedNormalPrinter, CategorizedNormalPrinter};
HelpPrinterWrapper WrappedHiddenPrinter{UncategorizedHiddenPrinter, CategorizedHiddenPrinter};
VersionPrinter VersionPrinterInstance;

const OptionCategory GenericCategory("Generic Options");

/// A flag that sets off its `Printer` the moment it is met.
template <class Printer>
using PrinterOption = opt<Printer, /*ExternalStorage=*/true, parser<bool>>;

PrinterOption<HelpPrinter> HelpList(
    "help-list", desc("Display list of available options (-help-list-hidden for more)"),
    location(UncategorizedNormalPrinter), HiddenFromHelp, ValueDisallowed, cat(GenericCategory));

PrinterOption<HelpPrinter> HelpListHidden("help-list-hidden",
                                          desc("Display list of all available options"),
                                          location(UncategorizedHiddenPrinter), HiddenFromHelp,
                                          ValueDisallowed, cat(GenericCategory));

PrinterOption<HelpPrinterWrapper> Help("help",
                                       desc("Display available options (-help-hidden for more)"),
                                       location(WrappedNormalPrinter), ValueDisallowed,
                                       cat(GenericCategory));

PrinterOption<HelpPrinterWrapper> HelpHidden("help-hidden", desc("Display all available options"),
                                             location(WrappedHiddenPrinter), HiddenFromHelp,
                                             ValueDisallowed, cat(GenericCategory));

// These two are accepted, but nothing reads them.
opt<bool> PrintOptions("print-options",
                       desc("Print non-default options after command line parsing"), HiddenFromHelp,
                       cat(GenericCategory));

opt<bool> PrintAllOptions("print-all-options",
                          desc("Print all option values after command line parsing"),
                          HiddenFromHelp, cat(GenericCategory));

PrinterOption<VersionPrinter> Version("version", desc("Display the version of this program"),
                                      location(VersionPrinterInstance), ValueDisallowed,
                                      cat(GenericCategory));

void HelpPrinterWrapper::operator=(bool Given) const {
  if (!Given)
    return;
  if (GlobalParser->RegisteredOptionCategories.size() > 1) {
    // Only beside help with headings is the plain list worth mentioning.
    HelpList.set(Shown);
    GroupedPrinter = true;
  } else {
    PlainPrinter = true;
  }
}

} // namespace

void overrideVersionPrinter(void (*Printer)()) { OverrideVersionPrinter = Printer; }

void addExtraVersionPrinter(void (*Printer)()) { ExtraVersionPrinters->push_back(Printer); }

} // namespace vorn::cl
