// Paths, files, memory buffers, terminals and child programs.

#include "Sandbox.h"
#include "vorn/ADT/SmallString.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/Path.h"
#include "vorn/Support/Process.h"
#include "vorn/Support/Program.h"
#include "vorn/Support/raw_ostream.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <cstring>

using namespace vorn;
using namespace vorn::sys;

namespace {

// Checks path handling as pure text first, then file functions in the sandbox's fresh folder, then
// the starting of programs. Relative names work throughout because the fixture makes that folder
// the current one. Tests that change the environment run in a child, so that later tests don't
// inherit the change. The program tests send shell commands through one helper, which pairs the
// return code with the error message so that both are compared at once.
template <class Iterator>
std::string walk(Iterator Current, Iterator End) {
  std::string Components;
  for (; Current != End; ++Current)
    Components += '[' + Current->str() + ']';
  return Components;
}

TEST(Path, Components) {
  // Repeated separators count as one, and a trailing one yields a "." component. Exactly two
  // leading slashes start a root name such as //net, which is absolute only once a slash follows
  // it; three are a plain root. Walking backwards must give the same components in reverse.
  const struct {
    StringRef Path, Forwards, Backwards;
    bool IsAbsolute;
  } Cases[] = {
      {"", "", "", false},
      {"abc", "[abc]", "[abc]", false},
      {"/", "[/]", "[/]", true},
      {"a//b", "[a][b]", "[b][a]", false},
      {"/usr//lib/", "[/][usr][lib][.]", "[.][lib][usr][/]", true},
      {"///x", "[/][x]", "[x][/]", true},
      {"//net", "[//net]", "[//net]", false},
      {"//net/", "[//net][/]", "[/][//net]", true},
      {"//net/x", "[//net][/][x]", "[x][/][//net]", true},
  };
  for (const auto& [Path, Forwards, Backwards, IsAbsolute] : Cases) {
    EXPECT_EQ(walk(path::begin(Path), path::end(Path)), Forwards);
    EXPECT_EQ(walk(path::rbegin(Path), path::rend(Path)), Backwards);
    EXPECT_EQ(path::is_absolute(Path), IsAbsolute) << Path;
  }
}

TEST(Path, Append) {
  // The join gets one separator however many the two sides bring, so "a/" and "//b" give "a/b". A
  // component that begins with a root name is kept as it is, and an empty one still adds the
  // slash.
  const StringRef Cases[][3] = {{"a", "b", "a/b"}, {"a", "/b", "a/b"},       {"a/", "//b", "a/b"},
                                {"", "b", "b"},    {"a", "//net", "a//net"}, {"a", "", "a/"}};
  for (const auto& [Start, Component, Expected] : Cases) {
    SmallString<16> Path(Start);
    path::append(Path, Component);
    EXPECT_EQ(Path.str(), Expected);
  }
}

using Files = Sandbox;

TEST_F(Files, OpenFlags) {
  const auto Write = [](StringRef Text, fs::OpenFlags Flags) {
    int FD = -1;
    const std::error_code Error = fs::openFileForWrite("file", FD, Flags);
    // The temporary stream flushes and closes at the end of the statement, so the next call finds
    // the text in the file. The file goes from "first" to "a", as plain opening truncates, and
    // then to "ab".
    if (!Error)
      raw_fd_ostream(FD, /*ShouldClose=*/true) << Text;
    return Error;
  };
  EXPECT_FALSE(Write("first", fs::F_Excl));
  EXPECT_EQ(Write("again", fs::F_Excl), std::errc::file_exists);
  EXPECT_FALSE(Write("a", fs::F_None));
  EXPECT_FALSE(Write("b", fs::F_Append));
  EXPECT_EQ(readFile("file"), "ab");
}

TEST_F(Files, RemoveSparesSpecialFiles) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::filesystem::create_symlink("pipe", "link");
  // A link is judged as itself, not by the pipe it leads to, so it can go while the pipe is
  // refused. Removing it again succeeds because a missing file is ignored by default.
  EXPECT_FALSE(fs::remove("link"));
  EXPECT_EQ(fs::remove("pipe"), std::errc::operation_not_permitted);
  EXPECT_FALSE(fs::remove("link"));
  EXPECT_EQ(fs::remove("link", /*IgnoreMissing=*/false), std::errc::no_such_file_or_directory);
}

TEST_F(Files, TemporaryFilesFollowTheEnvironment) {
  // The percent sign must come through unchanged; only the file name receives random digits.
  std::filesystem::create_directory("100%");
  const Outcome Run = inChild([] {
    SmallString<64> Path;
    int FD = -1;
    // TMP counts only while TMPDIR is unset. Further down TMPDIR is set but empty: it still wins,
    // and the name has no folder.
    unsetenv("TMPDIR");
    setenv("TMP", "100%", true);
    if (!fs::createTemporaryFile("made", "txt", FD, Path) && exists(Path.c_str()))
      outs() << Path << ' ';
    setenv("TMPDIR", "", true);
    // This overload only picks a free name and creates nothing, hence the check that the file does
    // not exist.
    if (!fs::createTemporaryFile("named", "", Path) && !exists(Path.c_str()))
      outs() << Path;
  });
  EXPECT_THAT(Run.Output, testing::MatchesRegex("100%/made-[0-9a-f]{6}\\.txt named-[0-9a-f]{6}"));
}

TEST_F(Files, BuffersEndInANulHoweverTheyAreRead) {
  const size_t Pages = 4 * Process::getPageSize();
  // A mapping gets its final NUL from the zeros that fill the last page after the end of the file.
  // A file of exactly whole pages has no such spare byte and is read into the heap, as are small
  // files; one byte more and it is mapped.
  const std::pair<size_t, MemoryBuffer::BufferKind> Cases[] = {
      {0, MemoryBuffer::HeapBuffer},
      {100, MemoryBuffer::HeapBuffer},
      {Pages, MemoryBuffer::HeapBuffer},
      {Pages + 1, MemoryBuffer::MappedFile},
  };
  for (const auto& [Size, Kind] : Cases) {
    const std::string Text(Size, 'x');
    writeFile("-x", Text);
    // Only a lone dash would mean standard input; a name that merely starts with one is a file.
    const auto Buffer = MemoryBuffer::getFileOrSTDIN("-x");
    ASSERT_TRUE(Buffer);
    EXPECT_EQ((*Buffer)->getContents(), Text);
    EXPECT_EQ(*(*Buffer)->getTextEnd(), '\0');
    EXPECT_EQ((*Buffer)->getBufferKind(), Kind) << Size;
  }
}

TEST_F(Files, APipeIsReadToItsEnd) {
  FILE* const Writer = popen("head -c 100000 /dev/zero", "r");
  // The pipe must be drained before pclose, which gives up the descriptor that this path names.
  // The size of a pipe is not known beforehand, so the reader has to go on until the end.
  const auto Buffer = MemoryBuffer::getFile("/dev/fd/" + Twine(fileno(Writer)));
  pclose(Writer);
  ASSERT_TRUE(Buffer);
  EXPECT_EQ((*Buffer)->getTextSize(), 100000u);
}

TEST_F(Files, AFileThatReportsNoSizeIsReadToItsEnd) {
  // Files in /proc report a size of zero although they have text, so a reported zero must not be
  // taken for an empty file.
  const auto Buffer = MemoryBuffer::getFile("/proc/self/status");
  ASSERT_TRUE(Buffer);
  EXPECT_THAT((*Buffer)->getContents().str(), testing::StartsWith("Name:\t"));
  EXPECT_EQ(*(*Buffer)->getTextEnd(), '\0');
}

TEST_F(Files, AFileThatShrankIsPaddedWithZeros) {
  writeFile("file", "ab");
  // The caller promises four bytes and the file has two; the buffer keeps the promised size.
  const auto Buffer = MemoryBuffer::getFile("file", /*FileSize=*/4);
  EXPECT_EQ((*Buffer)->getContents(), StringRef("ab\0\0", 4));
}

TEST_F(Files, APartIsMappedOnlyWhereTheFileSuppliesItsNul) {
  const size_t Pages = 4 * Process::getPageSize();
  std::string Text;
  // Appending the current length each time gives "01234567891012...", text that hardly repeats, so
  // a part read from a wrong offset would not match.
  while (Text.size() < 3 * Pages + 1)
    Text += std::to_string(Text.size());
  writeFile("file", Text);
  int FD = -1;
  ASSERT_FALSE(fs::openFileForRead("file", FD));

  // Mappings start on page boundaries, so the three extra bytes force the buffer to begin inside
  // its mapping.
  const size_t Offset = Pages + 3;
  const struct {
    size_t Size;
    bool RequiresNul;
    MemoryBuffer::BufferKind Kind;
  } Cases[] = {
      {Text.size() - Offset, true, MemoryBuffer::MappedFile},
      {Pages + 1, true, MemoryBuffer::HeapBuffer},
      {Pages + 1, false, MemoryBuffer::MappedFile},
  };
  for (const auto& [Size, RequiresNul, Kind] : Cases) {
    const auto Part = MemoryBuffer::getOpenFileImpl(FD, "part", MemoryBuffer::UnknownSize, Size,
                                                    Offset, RequiresNul, /*IsVolatileSize=*/false);
    ASSERT_TRUE(Part);
    EXPECT_EQ((*Part)->getContents(), Text.substr(Offset, Size));
    EXPECT_EQ((*Part)->getBufferKind(), Kind) << Size;
  }
  close(FD);
}

TEST_F(Files, ReadErrorsAreReturned) {
  EXPECT_EQ(MemoryBuffer::getFile("missing").getError(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(MemoryBuffer::getFile(".").getError(), std::errc::is_a_directory);
}

TEST_F(Files, ColorsNeedATerminalThatHasThem) {
  const Outcome Run = inChild([] {
    const int Terminal = posix_openpt(O_RDWR | O_NOCTTY);
    for (const char* Type : {"dumb", "no-such-terminal", "xterm"}) {
      setenv("TERM", Type, true);
      outs() << Process::FileDescriptorHasColors(Terminal);
    }
    // TERM still says xterm here, but the child's standard output is a pipe, so the answer is 0.
    outs() << Process::FileDescriptorHasColors(STDOUT_FILENO);
  });
  EXPECT_EQ(Run, (Outcome{0, "0010"}));
}

class Programs : public Sandbox {
protected:
  /// The return code and the message of a shell command.
  static Outcome shell(const char* Command, unsigned MemoryLimitInMiB,
                       const StringRef* const* Redirects = nullptr, unsigned Seconds = 0) {
    const char* const Args[] = {"sh", "-c", Command, nullptr};
    // The child sees this list in place of the test's own environment.
    const char* const Environment[] = {"GREETING=hello", nullptr};
    std::string Message;
    const int Code = ExecuteAndWait("/bin/sh", Args, Environment, Redirects, Seconds,
                                    MemoryLimitInMiB, &Message);
    return {Code, Message};
  }
};

TEST_F(Programs, OnlyExecutableFilesAreFound) {
  std::filesystem::create_directories("a/tool");
  writeFile("b/tool", "");
  writeScript("c/tool", "");
  // The search must pass over a folder named tool, an empty entry and a file without execute
  // permission, and must not double the slash of "c/". A name that has a slash is returned
  // unsearched, even if nothing is there.
  const StringRef Directories[] = {"a", "", "b", "c/"};
  EXPECT_EQ(*findProgramByName("tool", Directories), "c/tool");
  EXPECT_EQ(*findProgramByName("no/such", Directories), "no/such");
  EXPECT_EQ(findProgramByName("other", Directories).getError(),
            std::errc::no_such_file_or_directory);
}

TEST_F(Programs, SpawnedAndForkedChildrenBehaveAlike) {
  const StringRef Input = "in", Output = "out";
  // Naming one file for both outputs makes them share a position, so the second line follows the
  // first instead of overwriting it. The file is not truncated: 12 bytes replace 12 of the 14
  // dots, leaving "..tail".
  const StringRef* const Redirects[] = {&Input, &Output, &Output};
  for (const unsigned Limit : {0, 512}) {
    writeFile("in", "world\n");
    writeFile("out", "..............tail");
    EXPECT_EQ(shell("read W; echo $GREETING; echo $W >&2; exit 3", Limit, Redirects),
              (Outcome{3, ""}));
    EXPECT_EQ(readFile("out"), "hello\nworld\n..tail");
    // A death by signal gives -2 and the signal's description. Statuses 126 and 127, which shells
    // use for commands that can't be run or found, are reported as -1, as if the program had not
    // started.
    EXPECT_EQ(shell("kill -KILL $$", Limit), (Outcome{-2, strsignal(SIGKILL)}));
    EXPECT_EQ(shell("exit 126", Limit), (Outcome{-1, "Program could not be executed"}));
    EXPECT_EQ(shell("exit 127", Limit), (Outcome{-1, std::strerror(ENOENT)}));

    std::filesystem::remove("in");
    EXPECT_EQ(shell("true", Limit, Redirects).Status, -1);
  }
}

TEST_F(Programs, Limits) {
  // ulimit counts in KiB, so 512 MiB is 512 * 1024 = 524288.
  EXPECT_EQ(shell("test $(ulimit -v) = 524288", 512), (Outcome{0, ""}));
  EXPECT_EQ(shell("exit 5", 0, nullptr, /*Seconds=*/100), (Outcome{5, ""}));
  // With exec the sleep takes the shell's place, so the process that is killed is the sleeping one
  // and none is left behind.
  EXPECT_EQ(shell("exec sleep 100", 0, nullptr, /*Seconds=*/1), (Outcome{-2, "Child timed out: "}));
}

TEST_F(Programs, AMissingProgramDoesNotStart) {
  const char* const Args[] = {"gone", nullptr};
  std::string Message;
  bool StartFailed = false;
  // The extra flag tells a program that never started from other causes of -1.
  EXPECT_EQ(ExecuteAndWait("gone", Args, nullptr, nullptr, 0, 0, &Message, &StartFailed), -1);
  EXPECT_EQ(Message, "Executable \"gone\" doesn't exist!");
  EXPECT_TRUE(StartFailed);
}

} // namespace
