// The call stack of a crash report: with source positions when the external symbolizer can supply
// them, and otherwise with what the dynamic loader knows.

#include "vorn/Support/Signals.h"

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/SmallString.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/Format.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/Program.h"
#include "vorn/Support/raw_ostream.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vorn::sys {
namespace {

constexpr const char* SymbolizerName = "vorn-symbolizer";
constexpr unsigned AddressWidth = 18;

struct Frame {
  uintptr_t Address;
  const char* Module = nullptr; ///< The loaded object that holds the address, if there is one.
  uintptr_t Offset = 0;         ///< From the module's load address.
};

/// Finds the module of each return address. The results point into `ProgramPath`.
std::vector<Frame> locateFrames(ArrayRef<void*> Addresses, const std::string& ProgramPath) {
  struct Search {
    std::vector<Frame> Frames;
    const char* ProgramPath; ///< The name of the first object; null once that has been seen.
  } State = {{}, ProgramPath.c_str()};
  for (const void* Address : Addresses)
    State.Frames.push_back({reinterpret_cast<uintptr_t>(Address)});

  const auto VisitObject = [](dl_phdr_info* Object, size_t, void* Context) {
    auto& [Frames, ProgramPath] = *static_cast<Search*>(Context);
    const char* const Name = ProgramPath ? ProgramPath : Object->dlpi_name;
    ProgramPath = nullptr;
    for (const auto& Segment : ArrayRef<ElfW(Phdr)>(Object->dlpi_phdr, Object->dlpi_phnum)) {
      if (Segment.p_type != PT_LOAD)
        continue;
      const uintptr_t Start = Object->dlpi_addr + Segment.p_vaddr;
      for (Frame& Each : Frames) {
        if (!Each.Module && Each.Address >= Start && Each.Address - Start < Segment.p_memsz)
          Each = {Each.Address, Name, Each.Address - Object->dlpi_addr};
      }
    }
    return 0;
  };
  dl_iterate_phdr(VisitObject, &State);
  return std::move(State.Frames);
}

/// Writes a line for each frame that has a module, and closes the file. Not through a file stream,
/// which would answer a full disk by ending the process before the report is out.
bool writeQuestions(int FD, ArrayRef<Frame> Frames) {
  std::string Text;
  raw_string_ostream OS(Text);
  for (const Frame& Each : Frames) {
    if (Each.Module)
      OS << Each.Module << " 0x" << Twine::hex(Each.Offset) << '\n';
  }
  const bool Complete = ::write(FD, Text.data(), Text.size()) == std::ssize(Text);
  return ::close(FD) == 0 && Complete;
}

/// What the symbolizer says about the frames; null if it cannot be run or fails.
std::unique_ptr<MemoryBuffer> runSymbolizer(StringRef Symbolizer, ArrayRef<Frame> Frames) {
  int FD = -1;
  SmallString<128> InputPath;
  if (fs::createTemporaryFile("symbolizer-input", "", FD, InputPath))
    return nullptr;
  const fs::FileRemover InputRemover(InputPath);
  if (!writeQuestions(FD, Frames))
    return nullptr;

  // Created here and now: anyone could plant a link under a name that was only chosen.
  SmallString<128> OutputPath;
  if (fs::createTemporaryFile("symbolizer-output", "", FD, OutputPath))
    return nullptr;
  const fs::FileRemover OutputRemover(OutputPath);
  ::close(FD);

  const char* const Args[] = {SymbolizerName, "--functions=linkage", "--inlining", "--demangle",
                              nullptr};
  const StringRef Input = InputPath.str();
  const StringRef Output = OutputPath.str();
  const StringRef Discard;
  const StringRef* const Redirects[] = {&Input, &Output, &Discard};
  if (ExecuteAndWait(Symbolizer, Args, /*Environment=*/nullptr, Redirects) != 0)
    return nullptr;

  auto Answer = MemoryBuffer::getFile(Output);
  return Answer ? std::move(*Answer) : nullptr;
}

/// Prints the frames from the symbolizer's answer; false if that ends too early.
///
/// For each frame with a module the answer holds a function line and a position line, a further
/// such pair for each inlined call, and an empty line. "??" stands for what it does not know.
bool printAnswers(ArrayRef<Frame> Frames, StringRef Answer, raw_ostream& OS) {
  SmallVector<StringRef, 32> Lines;
  Answer.split(Lines, '\n');
  size_t Next = 0;
  unsigned Printed = 0;
  for (const Frame& Each : Frames) {
    if (!Each.Module) {
      OS << '#' << Printed++ << ' ' << format_hex(Each.Address, AddressWidth) << '\n';
      continue;
    }
    while (true) {
      if (Next == Lines.size())
        return false;
      const StringRef Function = Lines[Next++];
      if (Function.empty())
        break;
      OS << '#' << Printed++ << ' ' << format_hex(Each.Address, AddressWidth) << ' ';
      if (!Function.starts_with("??"))
        OS << Function << ' ';

      if (Next == Lines.size())
        return false;
      if (const StringRef Position = Lines[Next++]; !Position.starts_with("??"))
        OS << Position << '\n';
      else
        OS << '(' << Each.Module << "+0x" << Twine::hex(Each.Offset) << ")\n";
    }
  }
  return true;
}

bool printSymbolizedTrace(ArrayRef<void*> Addresses, raw_ostream& OS) {
  const ErrorOr<std::string> Symbolizer = findProgramByName(SymbolizerName);
  if (!Symbolizer)
    return false;
  // A symbolizer that crashes must not start itself over and over.
  const std::string ProgramPath = fs::getMainExecutable(nullptr, nullptr);
  if (ProgramPath.empty() || StringRef(ProgramPath).contains(SymbolizerName))
    return false;

  const std::vector<Frame> Frames = locateFrames(Addresses, ProgramPath);
  const std::unique_ptr<MemoryBuffer> Answer = runSymbolizer(*Symbolizer, Frames);
  return Answer && printAnswers(Frames, Answer->getContents(), OS);
}

/// What the dynamic loader knows about an address, with the object's directory cut off.
Dl_info describe(const void* Address) {
  Dl_info Info = {};
  if (!dladdr(Address, &Info) || !Info.dli_fname)
    return {"??", nullptr, nullptr, nullptr};
  Info.dli_fname += StringRef(Info.dli_fname).rfind('/') + 1;
  return Info;
}

void printDemangled(const char* Symbol, raw_ostream& OS) {
  const std::unique_ptr<char, decltype(&std::free)> Demangled(
      abi::__cxa_demangle(Symbol, nullptr, nullptr, nullptr), &std::free);
  OS << (Demangled ? Demangled.get() : Symbol);
}

void printPlainTrace(ArrayRef<void*> Addresses, raw_ostream& OS) {
  int NameWidth = 0;
  for (const void* Address : Addresses)
    NameWidth = std::max<int>(NameWidth, StringRef(describe(Address).dli_fname).size());

  int Number = 0;
  for (const void* Address : Addresses) {
    const Dl_info Info = describe(Address);
    const auto Value = reinterpret_cast<uintptr_t>(Address);
    OS << format("%-2d %-*s ", Number++, NameWidth, Info.dli_fname)
       << format_hex(Value, AddressWidth);
    if (Info.dli_sname) {
      OS << ' ';
      printDemangled(Info.dli_sname, OS);
      OS << " + " << static_cast<unsigned>(Value - reinterpret_cast<uintptr_t>(Info.dli_saddr));
    }
    OS << '\n';
  }
}

} // namespace

void PrintStackTrace(raw_ostream& OS) {
  static void* StackTrace[256];
  const ArrayRef<void*> Addresses(StackTrace, backtrace(StackTrace, std::size(StackTrace)));
  if (!printSymbolizedTrace(Addresses, OS))
    printPlainTrace(Addresses, OS);
}

} // namespace vorn::sys
