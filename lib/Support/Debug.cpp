// The debug options and the debug stream.

#include "vorn/Support/Debug.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/Support/CircularStream.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/Signals.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

// Holds the switches for debug output and the stream that carries it. The -debug option writes
// straight into DebugFlag, while -debug-only runs through an assignment operator that sets the
// flag and also records the named types, which isCurrentDebugType searches later. The stream is
// built on the first call of dbgs(), and its ring size is worked out at that moment, so both flags
// and the buffer size must be set before then.
bool DebugFlag = false;
bool EnableDebugBuffering = false;

namespace {

ManagedStatic<std::vector<std::string>> CurrentDebugType;

/// The storage of -debug-only: each value assigned to it enables further debug types.
struct DebugOnlyOpt {
  // Values add up, since the option may be given more than once: "a,,b" followed by "c" enables a,
  // b and c. An empty value changes nothing.
  void operator=(const std::string& Value) const {
    if (Value.empty())
      return;
    DebugFlag = true;
    SmallVector<StringRef, 8> Types;
    StringRef(Value).split(Types, ',', /*MaxSplit=*/-1, /*KeepEmpty=*/false);
    for (const StringRef Type : Types)
      CurrentDebugType->push_back(Type.str());
  }
};

DebugOnlyOpt DebugOnlyOptLoc;

cl::opt<bool, true> Debug("debug", cl::desc("Enable debug output"), cl::HiddenFromHelp,
                          cl::location(DebugFlag));

cl::opt<unsigned> DebugBufferSize(
    "debug-buffer-size",
    cl::desc("Buffer the last N characters of debug output until program termination. "
             "[default 0 -- immediate print-out]"),
    cl::HiddenFromHelp, cl::init(0));

cl::opt<DebugOnlyOpt, true, cl::parser<std::string>> DebugOnly(
    "debug-only",
    cl::desc("Enable a specific type of debug output (comma separated list of types)"),
    cl::value_desc("debug string"), cl::HiddenFromHelp, cl::AnyNumber, cl::ValueRequired,
    cl::location(DebugOnlyOptLoc));

void debug_user_sig_handler(void* Stream) {
  static_cast<circular_raw_ostream*>(Stream)->flushBufferWithBanner();
}

// Zero, meaning immediate print-out, unless the program asked for buffering and debug output is
// on.
size_t getRingSize() { return EnableDebugBuffering && DebugFlag ? *DebugBufferSize : 0; }

/// The debug stream, set up so that a crash does not lose what it holds back.
struct dbgstream {
  dbgstream() {
    // Without a ring no text is held back, so there is nothing for a handler to flush.
    if (Stream.hasRing())
      sys::AddSignalHandler(debug_user_sig_handler, &Stream);
  }

  circular_raw_ostream Stream{errs(), "*** Debug Log Output ***\n", getRingSize()};
};

} // namespace

bool isCurrentDebugType(const char* Type) {
  const std::vector<std::string>& Types = *CurrentDebugType;
  // An empty list lets every type through, which is how plain -debug shows everything.
  return Types.empty() || std::ranges::find(Types, Type) != Types.end();
}

raw_ostream& dbgs() {
  static dbgstream TheStream;
  return TheStream.Stream;
}

} // namespace vorn
