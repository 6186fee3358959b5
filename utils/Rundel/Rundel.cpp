// The program: its entry point, and the choice of the action that it performs on the records.

#include "Backends.h"
#include "vorn/Rundel/Main.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/SetTheory.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/PrettyStackTrace.h"
#include "vorn/Support/Process.h"
#include "vorn/Support/Signals.h"
#include "vorn/Support/raw_ostream.h"

#include <string>
#include <vector>

namespace vorn {
namespace {

// These are defined below `-class`, which has to register after the option that lists them.
void printRecords(RecordKeeper& Records, raw_ostream& OS);
void printEnums(RecordKeeper& Records, raw_ostream& OS);
void printSets(RecordKeeper& Records, raw_ostream& OS);

template <bool TargetOnly>
void emitIntrinsics(RecordKeeper& Records, raw_ostream& OS) {
  EmitIntrinsics(Records, OS, TargetOnly);
}

/// One thing that the program can do with the records, and the option that asks for it.
struct ActionInfo {
  const char* Flag;
  void (*Run)(RecordKeeper& Records, raw_ostream& OS);
  const char* Help;
};

/// In the order of the help. The first is the default.
constexpr ActionInfo Actions[] = {
    {"print-records", printRecords, "Print all records to stdout (default)"},
    {"gen-emitter", EmitCodeEmitter, "Generate machine code emitter"},
    {"gen-register-info", EmitRegisterInfo, "Generate registers and register classes info"},
    {"gen-instr-info", EmitInstrInfo, "Generate instruction descriptions"},
    {"gen-callingconv", EmitCallingConv, "Generate calling convention descriptions"},
    {"gen-asm-writer", EmitAsmWriter, "Generate assembly writer"},
    {"gen-disassembler", EmitDisassembler, "Generate disassembler"},
    {"gen-pseudo-lowering", EmitPseudoLowering, "Generate pseudo instruction lowering"},
    {"gen-asm-matcher", EmitAsmMatcher, "Generate assembly instruction matcher"},
    {"gen-dag-isel", EmitDAGISel, "Generate a DAG instruction selector"},
    {"gen-dfa-packetizer", EmitDFAPacketizer, "Generate DFA Packetizer for VLIW targets"},
    {"gen-fast-isel", EmitFastISel, "Generate a \"fast\" instruction selector"},
    {"gen-subtarget", EmitSubtarget, "Generate subtarget enumerations"},
    {"gen-intrinsic", emitIntrinsics<false>, "Generate intrinsic information"},
    {"gen-tgt-intrinsic", emitIntrinsics<true>, "Generate target intrinsic information"},
    {"print-enums", printEnums, "Print enum values for a class"},
    {"print-sets", printSets, "Print expanded sets for testing DAG exprs"},
    {"gen-opt-parser-defs", EmitOptParser, "Generate option definitions"},
    {"gen-ctags", EmitCTags, "Generate ctags-compatible index"},
    {"gen-attrs", EmitAttributes, "Generate attributes"},
};

/// A position in `Actions`.
enum ActionType : unsigned {};

cl::ValuesClass<ActionType> actionFlags() {
  std::vector<cl::Literal<ActionType>> Flags;
  for (const ActionInfo& Info : Actions)
    Flags.push_back({Info.Flag, ActionType(Flags.size()), Info.Help});
  return cl::values(std::move(Flags));
}

cl::opt<ActionType> Action(cl::desc("Action to perform:"), actionFlags());

cl::opt<std::string> Class("class", cl::desc("Print Enum list for this class"),
                           cl::value_desc("class name"));

void printRecords(RecordKeeper& Records, raw_ostream& OS) { OS << Records; }

void printEnums(RecordKeeper& Records, raw_ostream& OS) {
  for (const Record* Def : Records.getAllDerivedDefinitions(*Class))
    OS << Def->getName() << ", ";
  OS << "\n";
}

void printSets(RecordKeeper& Records, raw_ostream& OS) {
  SetTheory Sets;
  Sets.addFieldExpander("Set", "Elements");
  for (const Record* Set : Records.getAllDerivedDefinitions("Set")) {
    OS << Set->getName() << " = [";
    for (const Record* Element : *Sets.expand(Set))
      OS << " " << Element->getName();
    OS << " ]\n";
  }
}

/// Never fails by its result: the actions report their errors themselves.
bool VORNRundelMain(raw_ostream& OS, RecordKeeper& Records) {
  Actions[*Action].Run(Records, OS);
  return false;
}

} // namespace
} // namespace vorn

int main(int Argc, char** Argv) {
  vorn::sys::Process::OpenClosedStandardStreams();
  vorn::sys::PrintStackTraceOnErrorSignal();
  const vorn::PrettyStackTraceProgram Arguments(Argc, Argv);
  vorn::EnablePrettyStackTrace();
  vorn::cl::ParseCommandLineOptions(Argc, Argv);

  const int Status = vorn::RundelMain(Argv[0], vorn::VORNRundelMain);
  vorn::vorn_shutdown();
  return Status;
}
