// The ways a process can end, and what becomes of its output file and its crash report.

#include "Sandbox.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/PrettyStackTrace.h"
#include "vorn/Support/Signals.h"
#include "vorn/Support/Thread.h"
#include "vorn/Support/ToolOutputFile.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <set>

using namespace vorn;
using testing::ContainsRegex;
using testing::EndsWith;
using testing::Not;

namespace {

// Nearly every test forks a child that sets itself up like a real tool, writes part of an output
// file and then ends in some way: a signal, a fatal error, a crash or a plain return. The parent
// then compares the status, the captured text and what is left in the folder. An expectation that
// fails inside a child can't fail the parent's test directly; it only prints into the captured
// text. That is why many tests insist on an empty output, which must stay so for those checks to
// count.
constexpr const char* StackDump = "Stack dump:\n0.\tProgram arguments: tool -x \n";
// Matches frame 1 of a trace without symbols. Symbolized frames begin with a hash sign, so the two
// forms can't be confused.
constexpr const char* PlainFrame = "(^|\n)1  [^ ]+ +0x[0-9a-f]{16}";

class Signals : public Sandbox {
protected:
  /// Sets up as the driver does, and calls `Action` while the output is half written.
  static void runTool(const std::function<void(tool_output_file&)>& Action,
                      StringRef OutputName = "out") {
    const char* const Args[] = {"tool", "-x"};
    sys::PrintStackTraceOnErrorSignal();
    // The entry lives as long as this call, so the argument line appears only in reports made
    // while the action runs.
    const PrettyStackTraceProgram Entry(2, Args);
    EnablePrettyStackTrace();
    // Enabling twice must not change the report; StackDump has the argument line just once.
    EnablePrettyStackTrace();

    std::error_code Error;
    tool_output_file Output(OutputName, Error, sys::fs::F_TextMode);
    // Flushing puts the four bytes into the file before the action may kill the process. If
    // opening failed, nothing is written but the action still runs.
    if (!Error)
      (Output.stream() << "half").flush();
    // An action that returns without calling retain leaves the output to its destructor, which
    // removes it.
    Action(Output);
  }

  /// Sends the tool a signal; if it survives that, it keeps its output.
  static void signalTool(int Signal) {
    runTool([&](tool_output_file& Output) {
      // A process that signals itself gets an unblocked signal before kill returns, so the next
      // line is reached only if the signal was ignored.
      kill(getpid(), Signal);
      EXPECT_FALSE(Output.retain());
    });
  }

  /// The names in the folder, hidden ones included, each with its text or where it leads.
  static std::string listFolder() {
    // The set sorts the entries, as a directory is iterated in no particular order.
    std::set<std::string> Entries;
    for (const auto& Entry : std::filesystem::directory_iterator(".")) {
      const std::string Name = Entry.path().filename();
      Entries.insert(Name + (Entry.is_symlink()
                                 ? " -> " + std::filesystem::read_symlink(Name).string()
                                 : " = " + readFile(Name)));
    }
    std::string Text;
    for (const std::string& Entry : Entries)
      Text += Entry + "\n";
    return Text;
  }

  /// The crash report when these commands are the symbolizer.
  static std::string crashWithSymbolizer(const std::string& Commands) {
    // The child's PATH holds just the folder of this script, so the script needs a path of its own
    // to find stat and the like.
    writeScript("bin/vorn-symbolizer", "PATH=/usr/bin:/bin\n" + Commands);
    std::filesystem::create_directory("temp");
    const Outcome Crash = inChild([] {
      setenv("PATH", "bin", true);
      setenv("TMPDIR", "temp", true);
      signalTool(SIGSEGV);
    });
    EXPECT_EQ(Crash.Status, -SIGSEGV);
    EXPECT_THAT(Crash.Output, EndsWith(StackDump));
    // The files exchanged with the symbolizer must be gone even though the process died by its
    // signal.
    EXPECT_TRUE(std::filesystem::is_empty("temp"));
    return Crash.Output;
  }
};

TEST_F(Signals, InterruptsRemoveTheOutputSilently) {
  for (const int Signal : {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2}) {
    // The negative status shows that the signal itself ended the child: cleaning up must not turn
    // the interrupt into a normal exit.
    EXPECT_EQ(inChild([&] { signalTool(Signal); }), (Outcome{-Signal, ""}));
    EXPECT_FALSE(exists("out")) << Signal;
  }
}

// A real fault strikes again when its handler returns, but a signal sent with kill does not, so
// the handler itself must see to it that the process ends. Without PATH no symbolizer is found,
// which makes the plain frames predictable.
TEST_F(Signals, ErrorSignalsEndTheRunEvenIfTheyDoNotRecur) {
  for (const int Signal :
       {SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGQUIT, SIGSYS, SIGXCPU, SIGXFSZ}) {
    const Outcome Crash = inChild([&] {
      unsetenv("PATH");
      signalTool(Signal);
    });
    EXPECT_EQ(Crash.Status, -Signal);
    EXPECT_THAT(Crash.Output, ContainsRegex(PlainFrame));
    EXPECT_THAT(Crash.Output, EndsWith(StackDump));
    EXPECT_FALSE(exists("out")) << Signal;
  }
}

TEST_F(Signals, IgnoredSignalsStayIgnored) {
  for (const int Signal : {SIGHUP, SIGINT, SIGQUIT}) {
    const Outcome Run = inChild([&] {
      // This must come before the tool installs its handlers, which have to leave an ignored
      // signal alone. The tool then survives and keeps its output.
      std::signal(Signal, SIG_IGN);
      signalTool(Signal);
    });
    EXPECT_EQ(Run, (Outcome{0, ""}));
    EXPECT_EQ(readFile("out"), "half");
  }
}

TEST_F(Signals, AFullFileIsAFatalErrorWhenItsSignalIsIgnored) {
  const Outcome Run = inChild([] {
    // With the signal ignored, the write past the limit fails with an error instead of killing.
    // The first 4 bytes fit within 100, but the 200 spaces do not.
    std::signal(SIGXFSZ, SIG_IGN);
    setLimit(RLIMIT_FSIZE, 100);
    runTool([](tool_output_file& Output) {
      Output.stream().indent(200);
      EXPECT_EQ(Output.retain(), std::errc::file_too_large);
    });
  });
  EXPECT_EQ(Run, (Outcome{1, "VORN ERROR: IO failure on output stream.\n"}));
  EXPECT_FALSE(exists("out"));
}

// Starting at 1 and counting up, the depth returns to zero only by wrapping around, after some
// four thousand million calls with 32-bit numbers. A stack of 1 MiB is used up long before.
unsigned descend(unsigned Depth) { return Depth == 0 ? 0 : descend(Depth + 1) + 1; }

TEST_F(Signals, AStackOverflowIsReported) {
  const Outcome Crash = inChild([] {
    // The report must come out although the stack has no room left, so the handler can't depend on
    // the stack that overflowed.
    setLimit(RLIMIT_STACK, 1 << 20);
    runTool([](tool_output_file&) { descend(1); });
  });
  EXPECT_EQ(Crash.Status, -SIGSEGV);
  EXPECT_THAT(Crash.Output, EndsWith(StackDump));
  EXPECT_FALSE(exists("out"));
}

TEST_F(Signals, AStackOverflowOnAThreadOfOurOwnIsReportedWithTheCallersEntries) {
  const Outcome Crash = inChild([] {
    // The overflow happens on the new thread, but the argument line was registered by the caller;
    // the report has to include it all the same.
    runTool([](tool_output_file&) { sys::runOnStack(1 << 20, [] { return int(descend(1)); }); });
  });
  EXPECT_EQ(Crash.Status, -SIGSEGV);
  EXPECT_THAT(Crash.Output, EndsWith(StackDump));
  EXPECT_FALSE(exists("out"));
}

TEST_F(Signals, AThreadOfOurOwnGivesItsResult) {
  // Nested calls check that a thread started this way can start another, and that the result
  // passes back through both.
  EXPECT_EQ(sys::runOnStack(1 << 20, [] { return sys::runOnStack(1 << 20, [] { return 7; }); }), 7);
}

TEST_F(Signals, WorkThatGetsNoThreadLearnsWhatIsLeftOfTheCallersStack) {
  const Outcome Run = inChild([] {
    setLimit(RLIMIT_STACK, 1 << 20);
    // The callback is told its stack size. On a new thread that is the full request, 1 MiB or 1024
    // KiB. When the thread can't be had, the work runs on the caller's stack and is told what
    // remains: less than the 1024 KiB limit, as some is in use, but more than half.
    EXPECT_EQ(sys::runOnStack(1 << 20, [](size_t Stack) { return int(Stack >> 10); }), 1024);
    // More than the address space holds.
    const int Left =
        sys::runOnStack(size_t{1} << 50, [](size_t Stack) { return int(Stack >> 10); });
    EXPECT_GT(Left, 512);
    EXPECT_LT(Left, 1024);
  });
  EXPECT_EQ(Run, (Outcome{0, ""}));
}

TEST_F(Signals, WithoutProcTheCallersStackIsJudgedByItsLimit) {
  // The bounds of the main thread's stack are read from /proc, which a sandbox may lack.
  constexpr int CannotMount = 77;
  // The child takes a mount namespace of its own and makes it private, so that the empty file
  // system over /proc is not seen outside. Where that is not permitted, the exit status carries
  // the fact to the parent, which alone can skip the test.
  const Outcome Run = inChild([] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      std::exit(CannotMount);
    setLimit(RLIMIT_STACK, 8 << 20);
    const int Left =
        sys::runOnStack(size_t{1} << 50, [](size_t Stack) { return int(Stack >> 20); });
    // The shift rounds down to whole MiB, so a result below 8 means that some of the limit was
    // counted as used.
    EXPECT_GE(Left, 2);
    EXPECT_LT(Left, 8);
    // The sanitizer's leak check at the exit reads /proc too.
    umount("/proc");
  });
  if (Run.Status == CannotMount)
    GTEST_SKIP() << "needs to mount a file system";
  EXPECT_EQ(Run, (Outcome{0, ""}));
}

TEST_F(Signals, UnreachableCodeAbortsAndListsEntriesOldestFirst) {
  const Outcome Crash = inChild([] {
    runTool([](tool_output_file&) {
      const char* const Args[] = {"inner"};
      // This entry is newer than the one from runTool and still alive when the abort comes, so it
      // is listed after it, as number 1.
      const PrettyStackTraceProgram Entry(1, Args);
      vorn_unreachable_internal("lost", "Maze.cpp", 7);
    });
  });
  EXPECT_EQ(Crash.Status, -SIGABRT);
  EXPECT_THAT(Crash.Output, testing::StartsWith("lost\nUNREACHABLE executed at Maze.cpp:7!\n"));
  EXPECT_THAT(Crash.Output, EndsWith(std::string(StackDump) + "1.\tProgram arguments: inner \n"));
}

TEST_F(Signals, TheSymbolizerNamesTheFrames) {
  // The script logs its arguments and the modes of its files, then answers the first address with
  // two functions, one inlined into the other. That one address must become frames 0 and 1. Later
  // addresses get question marks, for which the report falls back to the module and an offset. A
  // blank line ends each answer, and the noise on standard error must not reach the report.
  const std::string Report = crashWithSymbolizer(R"(
    { echo "$@"; stat -c '%a %n' temp/*; } >log
    echo noise >&2
    read -r Question && printf 'inlined()\na.h:1:2\nouter()\nb.cpp:3:4\n\n'
    while read -r Question; do echo "$Question" >>log; printf '??\n??:0:0\n\n'; done)");
  EXPECT_THAT(Report, ContainsRegex("^#0 0x[0-9a-f]{16} inlined\\(\\) a.h:1:2\n"
                                    "#1 0x[0-9a-f]{16} outer\\(\\) b.cpp:3:4\n"
                                    "#2 0x[0-9a-f]{16} \\(/[^\n]+\\+0x[0-9a-f]+\\)\n"));
  EXPECT_THAT(Report, Not(ContainsRegex(PlainFrame)));
  // Mode 600 shows that only the owner can read the exchanged files. The last line is the second
  // question, as the script logs from there on.
  EXPECT_THAT(readFile("log"), ContainsRegex("^--functions=linkage --inlining --demangle\n"
                                             "600 temp/symbolizer-input-[0-9a-f]{6}\n"
                                             "600 temp/symbolizer-output-[0-9a-f]{6}\n"
                                             "/[^\n]+ 0x[0-9a-f]+\n"));
}

TEST_F(Signals, AFailingSymbolizerLeavesThePlainTrace) {
  // The failures are a bad exit status, no answer at all, and one answer where several addresses
  // were asked. In each case the whole trace must be printed plainly, not partly symbolized.
  for (const char* Commands : {"exit 1", "true", "printf 'f()\\nf.cpp:1:1\\n\\n'"})
    EXPECT_THAT(crashWithSymbolizer(Commands), ContainsRegex(PlainFrame)) << Commands;
}

TEST_F(Signals, AFailureRemovesTheOldOutputButNothingBehindALink) {
  // These are the three ways to fail: returning without retain, a fatal error, and a signal. The
  // outcome in the folder must be the same for all of them.
  const std::function<void(tool_output_file&)> Failures[] = {
      [](tool_output_file&) {},
      [](tool_output_file&) { report_fatal_error("no luck"); },
      [](tool_output_file&) { raise(SIGTERM); },
  };
  writeFile("target", "old");
  std::filesystem::create_symlink("target", "to-file");
  std::filesystem::create_symlink("/dev/null", "to-device");
  std::filesystem::create_symlink("captured", "to-stdout");
  std::filesystem::create_symlink("missing", "to-nothing");
  // Taken before "captured" exists. That name sorts first, so its line can simply be put in front,
  // ended by this leading newline.
  const std::string Before = "\n" + listFolder();
  for (const auto& Fail : Failures) {
    for (const std::string Name : {"file", "to-file", "to-device", "to-stdout", "to-nothing"}) {
      writeFile("file", "old");
      inChild([&] {
        // Standard output becomes the file that "to-stdout" leads to, so that opening the link
        // means opening the standard output itself.
        dup2(open("captured", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        runTool(Fail, Name);
      });
      // Only a plain file named directly is removed. Links and their targets stay as they were,
      // and the link to nothing must not leave a new file behind.
      EXPECT_EQ(exists("file"), Name != "file") << Name;
      std::filesystem::remove("file");
      // Standard output is written in place, and stays.
      const std::string Captured = Name == "to-stdout" ? "half" : "";
      EXPECT_EQ(listFolder(), "captured = " + Captured + Before) << Name;
    }
  }
}

TEST_F(Signals, AnOutputReplacesTheOldOneWholeWhenItIsRetained) {
  writeFile("out", "old");
  writeFile("target", "old");
  std::filesystem::create_symlink("target", "link");
  std::filesystem::create_symlink("made", "to-nothing");
  std::filesystem::permissions(
      "out", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const Outcome Run = inChild([] {
    // A new file asks for 0666, and this mask turns it into 0640. The old "out" had 0600, so the
    // check at the end shows that its mode is not carried over.
    umask(027);
    for (const char* Name : {"out", "link", "to-nothing", "/dev/null"}) {
      std::error_code Error;
      tool_output_file Output(Name, Error, sys::fs::F_TextMode);
      EXPECT_FALSE(Error) << Name;
      (Output.stream() << "new " << Name).flush();
      if (std::string(Name) == "out") {
        // Until retain is called readers must still find the old text, so the new one has to be
        // kept elsewhere meanwhile.
        EXPECT_EQ(readFile("out"), "old");
      }
      EXPECT_FALSE(Output.retain()) << Name;
    }
  });
  EXPECT_EQ(Run, (Outcome{0, ""}));
  // Output through a link lands in the target and the link survives; a link that led nowhere gets
  // its target created.
  EXPECT_EQ(listFolder(),
            "link -> target\nmade = new to-nothing\nout = new out\n"
            "target = new link\nto-nothing -> made\n");
  // The mode is that of a new file.
  for (const char* Name : {"out", "target", "made"})
    EXPECT_EQ(std::filesystem::status(Name).permissions(), std::filesystem::perms(0640)) << Name;
}

TEST_F(Signals, AnOutputOfTheLongestNameIsReplacedWholeToo) {
  // Names on common Linux file systems end at 255 bytes, so the longest leaves no room to derive a
  // temporary name by adding to it. The lengths 243 and 244 leave 12 and 11 bytes. Each must still
  // show the old text until retain, and leave no other file.
  for (const size_t Length : {243, 244, 255}) {
    const std::string Name(Length, 'n');
    writeFile(Name, "old");
    const Outcome Run = inChild([&] {
      std::error_code Error;
      tool_output_file Output(Name, Error, sys::fs::F_TextMode);
      (Output.stream() << "new").flush();
      EXPECT_EQ(readFile(Name), "old");
      EXPECT_FALSE(Output.retain());
    });
    EXPECT_EQ(Run, (Outcome{0, ""})) << Length;
    EXPECT_EQ(listFolder(), Name + " = new\n");
    std::filesystem::remove(Name);
  }
}

TEST_F(Signals, AFolderThatTakesNoNewFileKeepsItsOutputWholeWhenTheDiskIsFull) {
  // A small file system of our own, and a user whom its folder refuses.
  constexpr int CannotMount = 77;
  const Outcome Run = inChild([] {
    std::filesystem::create_directory("small");
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("small", "small", "tmpfs", 0, "size=64k") != 0)
      std::exit(CannotMount);
    writeFile("small/locked/out", "old");
    const timespec HourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, "small/locked/out", HourAgo, 0);
    chmod("small/locked/out", 0666);
    // The file may be written by anyone, but its folder accepts no new entries, so the output
    // can't be prepared beside the old file. The user must be changed as well, since root is not
    // bound by these modes, and the sandbox folder opened so that this user can pass through it.
    chmod("small/locked", 0555);
    chmod(".", 0755);
    ASSERT_EQ(setgroups(0, nullptr) | setgid(65534) | setuid(65534), 0);

    {
      std::error_code Error;
      tool_output_file Output("small/locked/out", Error, sys::fs::F_TextMode);
      ASSERT_FALSE(Error);
      (Output.stream() << std::string(100000, 'x')).flush();
      // 100000 bytes can't fit into 64 KiB. The shortage must come out as an error from retain,
      // with the old file still whole.
      EXPECT_EQ(Output.retain(), std::errc::no_space_on_device);
    }
    EXPECT_TRUE(readFile("small/locked/out") == "old");
    struct stat Status;
    stat("small/locked/out", &Status);
    // The time was set back an hour, so a file that had been overwritten and then restored would
    // be found out even though its text is right.
    EXPECT_EQ(Status.st_mtime, HourAgo[1].tv_sec);
  });
  if (Run.Status == CannotMount)
    GTEST_SKIP() << "needs to mount a file system";
  EXPECT_EQ(Run, (Outcome{0, ""}));
}

TEST_F(Signals, EachRegistrationIsTakenBackSeparately) {
  const Outcome Run = inChild([] {
    runTool([](tool_output_file& Output) { EXPECT_FALSE(Output.retain()); }, "finished");
    // The name is now registered twice, here and by the output file. Retaining takes back one
    // registration, so the fatal error still deletes it, while "finished" has none left and stays.
    sys::RemoveFileOnSignal("twice");
    runTool([](tool_output_file& Output) { EXPECT_FALSE(Output.retain()); }, "twice");
    report_fatal_error("");
  });
  EXPECT_EQ(Run, (Outcome{1, "VORN ERROR: \n"}));
  EXPECT_TRUE(exists("finished"));
  EXPECT_FALSE(exists("twice"));
}

TEST_F(Signals, AFatalErrorHandlerReplacesOnlyTheMessage) {
  const Outcome Run = inChild([] {
    // The handler gets the stream as its opaque pointer and writes the bare reason, without prefix
    // or newline. The exit status 1 and the removal of the output are not its business and must
    // still happen.
    setFatalErrorHandler(
        [](const Twine& Reason, void* OS) { *static_cast<raw_ostream*>(OS) << Reason; }, &errs());
    runTool([](tool_output_file&) { report_fatal_error("no luck"); });
  });
  EXPECT_EQ(Run, (Outcome{1, "no luck"}));
  EXPECT_FALSE(exists("out"));
}

TEST_F(Signals, ACrashWritesOutTheDebugRing) {
  const Outcome Crash = inChild([] {
    const char* const Args[] = {"tool", "-debug", "-debug-buffer-size=8"};
    // Buffering is switched on ahead of the parse and the first write. The ring holds 8
    // characters, so of the 11 written only the last 8, "defghijk", are left for the report.
    EnableDebugBuffering = true;
    cl::ParseCommandLineOptions(3, Args);
    dbgs() << "abcdef"
           << "ghijk";
    std::abort();
  });
  EXPECT_EQ(Crash, (Outcome{-SIGABRT, "*** Debug Log Output ***\ndefghijk"}));
}

// Prints a plus when built and a minus when destroyed, so the child's output is a record of the
// order.
template <char Name>
struct Talker {
  Talker() { errs() << '+' << Name; }
  ~Talker() { errs() << '-' << Name; }
};

TEST_F(Signals, ManagedStaticsEndNewestFirstAndCanReturn) {
  static ManagedStatic<Talker<'a'>> A;
  static ManagedStatic<Talker<'b'>> B;
  // Objects are built on first use, so the second use of B prints nothing. Shutdown destroys the
  // newest first, giving -a-b; repeating it does nothing. Using A afterwards builds it anew, and
  // the last shutdown ends it again.
  const Outcome Run = inChild([] {
    *B, *A, *B;
    vorn_shutdown();
    vorn_shutdown();
    *A;
    vorn_shutdown();
  });
  EXPECT_EQ(Run, (Outcome{0, "+b+a-a-b+a-a"}));
}

} // namespace
