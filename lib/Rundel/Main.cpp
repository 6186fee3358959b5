// The main routine, and the options that name its files.

#include "vorn/Rundel/Main.h"

#include "RNParser.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/Thread.h"
#include "vorn/Support/ToolOutputFile.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <memory>
#include <ranges>
#include <string>
#include <system_error>

namespace vorn {
namespace {

cl::opt<std::string> OutputFilename("o", cl::desc("Output filename"), cl::value_desc("filename"),
                                    cl::init("-"));

cl::opt<std::string> DependFilename("d", cl::desc("Dependency filename"),
                                    cl::value_desc("filename"), cl::init(""));

cl::opt<std::string> InputFilename(cl::PositionalFormat, cl::desc("<input file>"), cl::init("-"));

cl::list<std::string> IncludeDirs("I", cl::desc("Directory of include files"),
                                  cl::value_desc("directory"), cl::PrefixFormat);

/// Makes the input file the main buffer of `SrcMgr`. Returns true on failure.
bool loadInput() {
  auto Input = MemoryBuffer::getFileOrSTDIN(*InputFilename);
  if (!Input) {
    errs() << "Could not open input file '" << *InputFilename << "': " << Input.getError().message()
           << "\n";
    return true;
  }
  SrcMgr.AddSourceBuffer(std::move(*Input), SMLoc());
  SrcMgr.setIncludeDirectories(*IncludeDirs);
  return false;
}

/// Whether `Path` names the same regular file as the input or an included file. Opening it for
/// writing would empty a source whose text the records still point into.
bool isSourceFile(StringRef Path, const RNLexer::DependencyMap& Includes) {
  sys::fs::file_status Target;
  if (sys::fs::status(Path, Target) || Target.Type != sys::fs::FileType::Regular)
    return false;
  const auto IsTarget = [&](StringRef Source) {
    sys::fs::file_status Status;
    return !sys::fs::status(Source, Status) && Status.Device == Target.Device &&
           Status.Inode == Target.Inode;
  };
  return (*InputFilename != "-" && IsTarget(*InputFilename)) ||
         std::ranges::any_of(std::views::keys(Includes), IsTarget);
}

/// Whether two names, which need not exist yet, lead to the same plain file.
bool isSameFile(StringRef First, StringRef Second) {
  const std::string Path = sys::fs::comparablePath(First);
  if (Path != sys::fs::comparablePath(Second))
    return false;
  // A device or a pipe, such as /dev/null or standard output, may well take both. The name itself
  // is asked, as the path of a pipe that standard output leads to is no name to open.
  sys::fs::file_status Status;
  return sys::fs::status(First, Status) || Status.Type == sys::fs::FileType::Regular;
}

/// Returns null, having said why, if the file cannot be created.
std::unique_ptr<tool_output_file> openOutput(const char* ProgramName, const std::string& Path,
                                             const RNLexer::DependencyMap& Includes) {
  if (isSourceFile(Path, Includes)) {
    errs() << ProgramName << ": refusing to overwrite the input file " << Path << "\n";
    return nullptr;
  }
  std::error_code Error;
  auto File = std::make_unique<tool_output_file>(Path, Error, sys::fs::F_TextMode);
  if (!Error)
    return File;
  errs() << ProgramName << ": error opening " << Path << ":" << Error.message() << "\n";
  return nullptr;
}

/// A path as make and ninja both read it in a rule: a blank as "\ ", "#" as "\#", "$" as "$$" and
/// ":" as "\:". A "%" would make the target a pattern to make, so there it is "\%"; among the
/// prerequisites make takes it as it stands, and would keep the backslash.
std::string escapeForRule(StringRef Path, bool IsTarget) {
  std::string Escaped;
  for (const char C : Path) {
    if (C == ' ' || C == '#' || C == ':' || (C == '%' && IsTarget))
      Escaped += '\\';
    else if (C == '$')
      Escaped += '$';
    Escaped += C;
  }
  return Escaped;
}

/// Puts a complete file in place. Returns true, having said why, if that fails.
bool retainFile(const char* ProgramName, tool_output_file& File, StringRef Path) {
  const std::error_code Error = File.retain();
  if (Error)
    errs() << ProgramName << ": error writing " << Path << ":" << Error.message() << "\n";
  return bool(Error);
}

/// Writes the make rule by which the output depends on the included files. It remains whatever
/// becomes of the output. Returns true on failure.
bool writeDependencyFile(const char* ProgramName, const RNLexer::DependencyMap& Dependencies) {
  if (*OutputFilename == "-") {
    errs() << ProgramName << ": the option -d must be used together with -o\n";
    return true;
  }
  if (*DependFilename != "-" && isSameFile(*DependFilename, *OutputFilename)) {
    errs() << ProgramName << ": refusing to write the dependency file over the output file "
           << *OutputFilename << "\n";
    return true;
  }
  const std::unique_ptr<tool_output_file> File =
      openOutput(ProgramName, *DependFilename, Dependencies);
  if (!File)
    return true;

  raw_ostream& OS = File->stream();
  OS << escapeForRule(*OutputFilename, /*IsTarget=*/true) << ":";
  for (const std::string& Path : std::views::keys(Dependencies))
    OS << " " << escapeForRule(Path, /*IsTarget=*/false);
  OS << "\n";
  return retainFile(ProgramName, *File, *DependFilename);
}

int runOnce(const char* ProgramName, RundelAction* Action) {
  if (loadInput())
    return 1;
  // Never destroyed: freeing every record on the way out takes a good part of the parse time.
  RecordKeeper& Records = *Pool::create<RecordKeeper>();
  RNParser Parser(SrcMgr, Records);
  if (Parser.ParseFile())
    return 1;

  const std::unique_ptr<tool_output_file> Output =
      openOutput(ProgramName, *OutputFilename, Parser.getDependencies());
  if (!Output)
    return 1;
  if (!DependFilename->empty() && writeDependencyFile(ProgramName, Parser.getDependencies()))
    return 1;
  if (Action(Output->stream(), Records))
    return 1;

  if (ErrorsPrinted != 0) {
    errs() << ProgramName << ": " << ErrorsPrinted << " errors.\n";
    return 1;
  }
  return retainFile(ProgramName, *Output, *OutputFilename) ? 1 : 0;
}

} // namespace

int RundelMain(const char* ProgramName, RundelAction* Action) {
  // The limits on nesting hold only on a stack of a known size.
  return sys::runOnStack(RunStackSize, [&](size_t Stack) {
    RunStackInUse = std::min(Stack, RunStackSize);
    return runOnce(ProgramName, Action);
  });
}

} // namespace vorn
