// The registry of command-line options, shared by the parse and the help.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/Support/CommandLineOption.h"
#include "vorn/Support/ManagedStatic.h"

#include <string>

namespace vorn::cl {

/// Every option and category of the program. Nothing is ever unregistered.
struct CommandLineParser {
  /// The last component of argv[0]; empty until the parse starts.
  std::string ProgramBaseName;
  const char* OverviewText = nullptr;

  /// Every name under which an option answers. The help and the spelling suggestions follow the
  /// bucket order of this map, so they depend on the order in which the options register.
  StringMap<Option*> OptionsMap;
  SmallVector<Option*, 4> PositionalOpts;
  SmallVector<Option*, 4> CatchAllOpts;
  Option* ConsumeAfterOpt = nullptr;
  SmallVector<const OptionCategory*, 4> RegisteredOptionCategories;

  bool hasOptions() const {
    return !OptionsMap.empty() || !PositionalOpts.empty() || ConsumeAfterOpt;
  }
};

extern ManagedStatic<CommandLineParser> GlobalParser;

} // namespace vorn::cl
