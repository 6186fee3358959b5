// Buffering, the typed writers, column counting, and what happens when output is lost.

#include "Dice.h"
#include "vorn/ADT/SmallString.h"
#include "vorn/Support/Format.h"
#include "vorn/Support/FormattedStream.h"
#include "vorn/Support/raw_ostream.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <random>

using namespace vorn;
using testing::ExitedWithCode;

namespace {

// Folds operator<< over the values from left to right, so the static type of each one picks its
// overload. Text is returned without str() or a flush: a string stream left at its default holds
// nothing back.
template <typename... Types>
std::string printed(const Types&... Values) {
  std::string Text;
  raw_string_ostream OS(Text);
  (OS << ... << Values);
  return Text;
}

TEST(RawOstream, WritesNumbers) {
  // The last two values show which overloads are wanted: a bool prints as 1, and a uint8_t prints
  // as the number 65 and not as the letter A.
  EXPECT_EQ(printed(0, ' ', INT64_MIN, ' ', UINT64_MAX, ' ', true, ' ', uint8_t(65)),
            "0 -9223372036854775808 18446744073709551615 1 65");
  EXPECT_EQ(printed(static_cast<void*>(nullptr), reinterpret_cast<void*>(0xab0)), "0x00xab0");
  // The width counts the 0x as well. Width 6 leaves four digits, so 2c becomes 0x002c; width 3 is
  // too small for 12C and cuts nothing; zero at width 0 has no digit at all.
  EXPECT_EQ(printed(format_hex(0x2c, 6), ' ', format_hex(0x12c, 3, true), ' ', format_hex(0, 0)),
            "0x002c 0x12C 0x");
  // Nothing separates the three values: 00f, then -7 padded to four places, then 10, which is
  // wider than its width of 1.
  EXPECT_EQ(printed(format_hex_no_prefix(0xf, 3), format_decimal(-7, 4), format_decimal(10, 1)),
            "00f  -710");
}

/// Checks that Write prints Expected on an unbuffered stream and on a buffered one with any room
/// left, from none to more than the text needs.
template <typename WriteFn>
void expectPrints(WriteFn Write, const std::string& Expected) {
  SCOPED_TRACE(Expected);
  std::string Unbuffered;
  raw_string_ostream Direct(Unbuffered);
  Write(Direct);
  EXPECT_EQ(Unbuffered, Expected);
  constexpr size_t BufferSize = 64;
  // Room is the space left in the buffer when Write starts. For "10" it runs from 0 to 3: no digit
  // fits, one fits, both just fit, one byte is spare. The cap keeps BufferSize - Room from
  // wrapping below zero for texts longer than the buffer.
  for (size_t Room = 0; Room <= std::min(Expected.size() + 1, BufferSize); ++Room) {
    const std::string Before(BufferSize - Room, '.');
    std::string Text;
    raw_string_ostream OS(Text);
    OS.SetBufferSize(BufferSize);
    Write(OS << Before);
    // Reads through str() and not from Text, because the end of the output may still be in the
    // buffer.
    EXPECT_EQ(OS.str(), Before + Expected) << "with room for " << Room;
  }
}

TEST(RawOstream, WritesNumbersWhateverRoomIsLeft) {
  // The cases sit at the edges: zero, the extremes of 64 bits, and widths below, at and above the
  // number of digits. The decimal of width 70 and the indent of 200 are longer than the 64-byte
  // buffer, so their padding has to cross a buffer boundary.
  const struct {
    std::function<void(raw_ostream&)> Write;
    std::string Expected;
  } Cases[] = {
      {[](raw_ostream& OS) { OS << 0; }, "0"},
      {[](raw_ostream& OS) { OS << -1; }, "-1"},
      {[](raw_ostream& OS) { OS << INT64_MAX; }, "9223372036854775807"},
      {[](raw_ostream& OS) { OS << INT64_MIN; }, "-9223372036854775808"},
      {[](raw_ostream& OS) { OS << UINT64_MAX; }, "18446744073709551615"},
      {[](raw_ostream& OS) { OS.write_hex(0); }, "0"},
      {[](raw_ostream& OS) { OS.write_hex(0x10); }, "10"},
      {[](raw_ostream& OS) { OS.write_hex(UINT64_MAX); }, "ffffffffffffffff"},
      {[](raw_ostream& OS) { OS << format_hex(0, 0); }, "0x"},
      {[](raw_ostream& OS) { OS << format_hex(0, 4); }, "0x00"},
      {[](raw_ostream& OS) { OS << format_hex(31, 18); }, "0x000000000000001f"},
      {[](raw_ostream& OS) { OS << format_hex(0x12c, 3, true); }, "0x12C"},
      {[](raw_ostream& OS) { OS << format_hex(UINT64_MAX, 18, true); }, "0xFFFFFFFFFFFFFFFF"},
      {[](raw_ostream& OS) { OS << format_hex_no_prefix(0, 0); }, ""},
      {[](raw_ostream& OS) { OS << format_hex_no_prefix(0, 1); }, "0"},
      {[](raw_ostream& OS) { OS << format_hex_no_prefix(0xab, 4); }, "00ab"},
      {[](raw_ostream& OS) { OS << format_hex_no_prefix(0xab, 4, true); }, "00AB"},
      {[](raw_ostream& OS) { OS << format_hex_no_prefix(0xabc, 2); }, "abc"},
      {[](raw_ostream& OS) { OS << format_decimal(0, 0); }, "0"},
      {[](raw_ostream& OS) { OS << format_decimal(0, 3); }, "  0"},
      {[](raw_ostream& OS) { OS << format_decimal(-7, 4); }, "  -7"},
      {[](raw_ostream& OS) { OS << format_decimal(-12, 2); }, "-12"},
      {[](raw_ostream& OS) { OS << format_decimal(INT64_MIN, 22); }, "  -9223372036854775808"},
      {[](raw_ostream& OS) { OS << format_decimal(5, 70); }, std::string(69, ' ') + "5"},
      {[](raw_ostream& OS) { OS.indent(0); }, ""},
      {[](raw_ostream& OS) { OS.indent(3); }, "   "},
      {[](raw_ostream& OS) { OS.indent(200); }, std::string(200, ' ')},
  };
  for (const auto& [Write, Expected] : Cases)
    expectPrints(Write, Expected);
  // The length of a decimal number changes at each power of ten.
  for (uint64_t Power = 10; Power <= UINT64_MAX / 10; Power *= 10) {
    // For 1000 this is 3, so the two texts expected below are 999 and 1000.
    const size_t Zeros = std::to_string(Power).size() - 1;
    expectPrints([&](raw_ostream& OS) { OS << Power - 1; }, std::string(Zeros, '9'));
    expectPrints([&](raw_ostream& OS) { OS << Power; }, '1' + std::string(Zeros, '0'));
  }
}

TEST(RawOstream, WritesNumbersOfEveryLengthAsTheCLibraryDoes) {
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937_64 Engine(20240229);
  for (unsigned Bits = 0; Bits <= 64; ++Bits) {
    for (int Draw = 0; Draw != 20; ++Draw) {
      // Keeps the top Bits bits of a draw: 5 bits are shifted down by 59 and give at most 31. Zero
      // bits need their own case, since shifting a 64-bit value by 64 is undefined.
      const uint64_t Value = Bits == 0 ? 0 : Engine() >> (64 - Bits);
      // The longest line takes 20 + 1 + 20 + 1 + 16 + 1 + 20 + 1 + 20 = 100 characters, so
      // snprintf cuts nothing off.
      char Expected[128];
      // The C format asks for 18 digits after a literal 0x, where format_hex below is given 20 for
      // both together.
      std::snprintf(Expected, sizeof(Expected), "%llu %lld %llx 0x%018llX|%20lld",
                    static_cast<unsigned long long>(Value), static_cast<long long>(Value),
                    static_cast<unsigned long long>(Value), static_cast<unsigned long long>(Value),
                    static_cast<long long>(Value));
      const auto Write = [&](raw_ostream& OS) {
        OS << Value << ' ' << static_cast<int64_t>(Value) << ' ';
        OS.write_hex(Value) << ' ' << format_hex(Value, 20, true) << '|'
                            << format_decimal(static_cast<int64_t>(Value), 20);
      };
      expectPrints(Write, Expected);
    }
  }
}

TEST(RawOstream, EscapesForCLiterals) {
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  const StringRef Text("a ~\t\n\"\\\0\r\x7f\xe9", 11);
  // Much shorter than the result, so the stream also has to make its vector grow.
  SmallString<8> Result;
  raw_svector_ostream OS(Result);
  (OS.write_escaped(Text) << '|').write_escaped(Text, /*UseHexEscapes=*/true);
  // Octal escapes take three digits, so a digit that follows in the text could not be read as part
  // of them: 0xe9 is 3 * 64 + 5 * 8 + 1, written \351.
  EXPECT_EQ(OS.str(), R"(a ~\t\n\"\\\000\015\177\351|a ~\t\n\"\\\x00\x0D\x7F\xE9)");
}

TEST(RawOstream, LosesNothingAtAnyBufferSize) {
  Dice Roll;
  for (const size_t BufferSize : {0, 1, 4, 7, 64, 300}) {
    std::string Actual, Expected;
    raw_string_ostream OS(Actual);
    OS.SetBufferSize(BufferSize);
    for (int Step = 0; Step != 600; ++Step) {
      const std::string Text = Roll.text("xyz", Roll.oneIn(4) ? 260 : 8);
      // Sends the same text down either of two paths, formatting or a plain write. The %s path
      // needs a text without zero bytes, which the letters used here ensure.
      if (Roll.oneIn(3))
        OS << format("%s%c", Text.c_str(), '.');
      else
        OS << Text << '.';
      OS.indent(Text.size());
      Expected += Text + '.' + std::string(Text.size(), ' ');
      // The position includes bytes still waiting in the buffer, so it has to be right after every
      // step and not just after a flush.
      ASSERT_EQ(OS.tell(), Expected.size());
    }
    EXPECT_EQ(OS.str(), Expected);
  }
}

TEST(RawOstream, PassesWholeBuffersByAProvidedOne) {
  // Declared before the stream, so the lent bytes are still there when the stream is destroyed.
  char Buffer[4];
  std::string Text;
  raw_string_ostream OS(Text);
  OS.SetBufferAndMode(Buffer, sizeof(Buffer), raw_ostream::BufferKind::ProvidedBuffer);
  OS << "0123456789";
  // Ten bytes meet an empty buffer of four. Two whole buffers, eight bytes, go directly to the
  // string, and the last two wait in the buffer.
  EXPECT_EQ(Text, "01234567");
  EXPECT_EQ(StringRef(Buffer, OS.GetNumBytesInBuffer()), "89");
  OS.SetUnbuffered();
  // Giving up the buffer writes out the "89" that was waiting there.
  EXPECT_EQ(Text, "0123456789");
}

TEST(RawOstream, ARefusedFormatIsFatal) {
  // The width is larger than an int can hold, so the C library refuses the format. The anchored
  // pattern allows no other output on the error stream of the child process.
  EXPECT_EXIT(printed(format("%9999999999u", 1U)), ExitedWithCode(1),
              "^VORN ERROR: invalid format string\n$");
}

TEST(FormattedStream, PadsToColumnsAtAnyBufferSize) {
  for (const size_t BufferSize : {0, 1, 5, 100}) {
    std::string Text;
    raw_string_ostream Target(Text);
    Target.SetBufferSize(BufferSize);
    // Written before the target is wrapped: it must come out first, and its line break must not
    // count in getLine() below.
    Target << "before\n";
    {
      formatted_raw_ostream OS(Target);
      OS << "ab";
      OS.PadToColumn(4) << "cd";
      // The column is already 6 here, yet one blank is written, since padding puts out at least
      // one. That makes e end at column 8, the tab jump to 16 and f end at 17.
      OS.PadToColumn(6) << "e\tf";
      OS.PadToColumn(19) << "g\n\nlong line\rh";
      // The carriage return sets the column back to 0, so h ends at 1, two blanks lead to 3, and i
      // ends at 4.
      OS.PadToColumn(3) << 'i';
      EXPECT_EQ(OS.getColumn(), 4U);
      EXPECT_EQ(OS.getLine(), 2U);
    }
    // The wrapper is gone by now and must have given the target its buffer size back.
    EXPECT_EQ(Target.GetBufferSize(), BufferSize);
    EXPECT_EQ(Target.str(), "before\nab  cd e\tf  g\n\nlong line\rh  i");
  }
}

TEST(FormattedStream, CountsNumbersWrittenIntoItsBuffer) {
  std::string Text;
  raw_string_ostream Target(Text);
  Target.SetBufferSize(64);
  {
    formatted_raw_ostream OS(Target);
    OS << 1234 << format_hex(0xff, 6);
    OS.indent(2);
    // Four digits, six characters of 0x00ff and two blanks make 12, though these writers can put
    // their text into the buffer directly.
    EXPECT_EQ(OS.getColumn(), 12U);
    OS << '\n' << format_decimal(-5, 3);
    OS.PadToColumn(5) << 'x';
  }
  EXPECT_EQ(Target.str(), "12340x00ff  \n -5  x");
}

/// Writes a random mix of texts, numbers and blanks to OS, changing its buffer now and then to one
/// of a few bytes, none, or one lent from the middle of a guarded array, and checks after every
/// write that the text reaches the target unchanged and that no byte around the lent buffer moves.
/// Returns the text written.
std::string writeAMixWithChangingBuffers(raw_ostream& OS, const std::function<std::string()>& Seen,
                                         Dice& Roll) {
  constexpr size_t Guard = 24;
  char Arena[Guard + 40 + Guard];
  std::fill(std::begin(Arena), std::end(Arena), '#');
  // Tells whether both guards still hold their filling; the 40 bytes between them belong to the
  // stream and may change.
  const auto Untouched = [&] {
    return std::all_of(Arena, Arena + Guard, [](char C) { return C == '#'; }) &&
           std::all_of(std::end(Arena) - Guard, std::end(Arena), [](char C) { return C == '#'; });
  };
  std::string Expected;
  char Oracle[128];
  for (int Step = 0; Step != 3000; ++Step) {
    if (Roll.oneIn(7)) {
      constexpr size_t Sizes[] = {0, 1, 2, 3, 15, 16, 17, 31};
      const size_t Size = Sizes[Roll.below(std::size(Sizes))];
      if (Roll.oneIn(3)) {
        // The length is 1 to 40, and the offset is chosen so that the lent part ends within the
        // middle 40 bytes. A length of 30 leaves offsets 0 to 10.
        const size_t Lent = 1 + Roll.below(40);
        // Empties the old buffer first, so that no byte is waiting in it when the lent one takes
        // its place.
        OS.flush();
        OS.SetBufferAndMode(Arena + Guard + Roll.below(40 - Lent + 1), Lent,
                            raw_ostream::BufferKind::ProvidedBuffer);
      } else {
        OS.SetBufferSize(Size);
      }
    }
    // Mixes 0 and 1, the three largest values, and random bits shifted right by 0 to 63, so that
    // numbers of many lengths turn up.
    const uint64_t Bits =
        Roll.oneIn(8) ? Roll.below(2)
        : Roll.oneIn(5)
            ? UINT64_MAX - Roll.below(3)
            : (uint64_t(Roll.below(1u << 31)) << 33 | Roll.below(1u << 31)) >> Roll.below(64);
    const unsigned Width = Roll.below(24);
    const bool Upper = Roll.oneIn(2);
    switch (Roll.below(9)) {
      case 0: {
        const std::string Text = Roll.text("ab\n", 20);
        OS << Text;
        Expected += Text;
        break;
      }
      case 1: {
        const char C = static_cast<char>('a' + Roll.below(26));
        OS << C;
        Expected += C;
        break;
      }
      case 2:
        OS << Bits;
        std::snprintf(Oracle, sizeof(Oracle), "%llu", static_cast<unsigned long long>(Bits));
        Expected += Oracle;
        break;
      case 3:
        OS << static_cast<int64_t>(Bits) << static_cast<int>(Bits);
        std::snprintf(Oracle, sizeof(Oracle), "%lld%d", static_cast<long long>(Bits),
                      static_cast<int>(Bits));
        Expected += Oracle;
        break;
      case 4:
        OS.write_hex(Bits);
        std::snprintf(Oracle, sizeof(Oracle), "%llx", static_cast<unsigned long long>(Bits));
        Expected += Oracle;
        break;
      case 5:
        // Zero has no digits of its own, only the padding.
        OS << format_hex(Bits, Width, Upper) << format_hex_no_prefix(Bits, Width, Upper);
        // The two formats were written one after the other, so the expected text is built in the
        // same order. With the prefix the width loses two places and stops at zero: width 6 leaves
        // 4 digits, width 1 leaves none.
        for (const int Prefix : {2, 0}) {
          const int Padded = std::max(int(Width) - Prefix, 0);
          std::snprintf(Oracle, sizeof(Oracle), Upper ? "%0*llX" : "%0*llx", Padded,
                        static_cast<unsigned long long>(Bits));
          // For zero at width 0 the C library would still print one 0, so the digits of a zero are
          // built from the padding alone.
          Expected += std::string(Prefix == 2 ? "0x" : "") +
                      (Bits == 0 ? std::string(Padded, '0') : std::string(Oracle));
        }
        break;
      case 6:
        OS << format_decimal(static_cast<int64_t>(Bits), Width);
        std::snprintf(Oracle, sizeof(Oracle), "%*lld", int(Width), static_cast<long long>(Bits));
        Expected += Oracle;
        break;
      case 7: {
        const unsigned Count = Roll.oneIn(6) ? Roll.below(200) : Roll.below(18);
        OS.indent(Count);
        Expected += std::string(Count, ' ');
        break;
      }
      case 8:
        OS << format("%u|", static_cast<unsigned>(Bits));
        std::snprintf(Oracle, sizeof(Oracle), "%u|", static_cast<unsigned>(Bits));
        Expected += Oracle;
        break;
    }
    // Stops at the first mismatch, since later steps would just repeat it.
    if (!Untouched() || OS.tell() != Expected.size()) {
      ADD_FAILURE() << "at step " << Step << ", after " << Expected.size() << " bytes";
      break;
    }
  }
  OS.flush();
  // Takes the lent array away from the stream, which lives on in the caller while Arena ends with
  // this function.
  OS.SetUnbuffered();
  EXPECT_EQ(Seen(), Expected);
  return Expected;
}

TEST(RawOstream, WritesAnyMixAsAPlainStringHoldsItWhateverTheBuffer) {
  Dice Roll;
  std::string Text;
  raw_string_ostream OS(Text);
  writeAMixWithChangingBuffers(
      OS, [&] { return Text; }, Roll);
}

TEST(FormattedStream, CountsAnyMixWhateverItsBuffer) {
  Dice Roll;
  std::string Text;
  raw_string_ostream Target(Text);
  formatted_raw_ostream OS(Target);
  const std::string Expected = writeAMixWithChangingBuffers(
      OS, [&] { return Text; }, Roll);
  const size_t LastBreak = Expected.rfind('\n');
  // The mix holds no tab and no carriage return, so the column is the number of characters after
  // the last line break: "ab\nab" has size 5 and its break at 2, which gives 2.
  EXPECT_EQ(OS.getColumn(), Expected.size() - (LastBreak == std::string::npos ? 0 : LastBreak + 1));
  EXPECT_EQ(OS.getLine(), std::ranges::count(Expected, '\n'));
}

TEST(FdStream, KeepsItsPositionAndLeavesABorrowedDescriptorOpen) {
  const int FD = memfd_create("stream", 0);
  // Moves the descriptor to offset 4 before the stream is made; the stream has to start from
  // there.
  ASSERT_EQ(write(FD, "old ", 4), 4);
  {
    raw_fd_ostream OS(FD, /*ShouldClose=*/false);
    OS << "new ????";
    // The first write covers offsets 4 to 11, so offset 8 is where the question marks begin. The
    // position stays at 12 for what follows.
    OS.pwrite("text", 4, 8);
    OS.changeColor(raw_ostream::ColorGreen, /*Bold=*/true) << '!';
    // 4 old bytes, 8 new ones and the exclamation mark. The colour sequence reaches the file but
    // does not count.
    EXPECT_EQ(OS.tell(), 13U);
  }
  char Contents[64] = {};
  ASSERT_GT(pread(FD, Contents, sizeof(Contents) - 1, 0), 0);
  EXPECT_STREQ(Contents, "old new text\033[0;1;32m!");

  // This temporary owns the descriptor and closes it at the end of the statement, so fcntl then
  // fails.
  raw_fd_ostream(FD, /*ShouldClose=*/true).flush();
  EXPECT_EQ(fcntl(FD, F_GETFD), -1);
}

TEST(FdStream, ReturnsTheErrorOfOpening) {
  std::error_code Error;
  const raw_fd_ostream OS("/dev/null/file", Error);
  EXPECT_EQ(Error, std::errc::not_a_directory);
}

TEST(FdStream, LostOutputEndsTheProgramWithOneMessage) {
  // Runs in the child process of a death test, so redirecting standard output does not touch the
  // test program. Writes to /dev/full fail for lack of space, which shows once a buffer is
  // flushed.
  const auto LoseOutput = [](bool ToStandardOutput, bool ToFile) {
    dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
    std::error_code Error;
    if (ToStandardOutput)
      outs() << "lost";
    if (ToFile)
      raw_fd_ostream("/dev/full", Error) << "lost";
    // Asks for success, so an exit code of 1 has to come from a stream that lost its output.
    std::exit(0);
  };
  const char* Message = "^VORN ERROR: IO failure on output stream.\n$";
  EXPECT_EXIT(LoseOutput(true, false), ExitedWithCode(1), Message);
  EXPECT_EXIT(LoseOutput(false, true), ExitedWithCode(1), Message);
  // Both streams lose output here, and the anchored pattern still allows a single message.
  EXPECT_EXIT(LoseOutput(true, true), ExitedWithCode(1), Message);
}

} // namespace
