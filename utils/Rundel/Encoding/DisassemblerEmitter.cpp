// -gen-disassembler: chooses the decoder generator that suits the target.

#include "Backends.h"

#include "Encoding/FixedLenDecoderEmitter.h"
#include "Encoding/X86/X86DisassemblerTables.h"
#include "Encoding/X86/X86RecognizableInstr.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"

#include <limits>

namespace vorn {
namespace {

void emitX86Decoder(const CodeGenTarget& Target, raw_ostream& OS) {
  using namespace X86Disassembler;
  const ArrayRef<SMLoc> Loc = Target.getTargetRecord()->getLoc();
  const std::vector<const CodeGenInstruction*>& Instructions = Target.getInstrsByEnum();
  if (Instructions.size() > std::numeric_limits<InstrUID>::max() + 1)
    PrintFatalError(Loc, "too many instructions (at most 65536)");

  DisassemblerTables Tables;
  for (size_t UID = 0; UID != Instructions.size(); ++UID)
    RecognizableInstr::processInstr(Tables, *Instructions[UID], UID);

  if (Tables.hasConflicts())
    PrintError(Loc, "Primary decode conflict");
  else
    Tables.emit(Loc, OS);
}

DecoderSyntax getDecoderSyntax(StringRef TargetName) {
  // The disassemblers of these targets pass every status through a function of their own, which
  // remembers a soft failure.
  const StringRef Family = TargetName == "Thumb" ? "ARM" : TargetName;
  if (Family == "ARM" || Family == "AArch64" || Family == "ARM64")
    return {Family, "if (!Check(S, ", "))"};
  return {TargetName, "if (", " == MCDisassembler::Fail)"};
}

} // namespace

void EmitDisassembler(RecordKeeper& Records, raw_ostream& OS) {
  CodeGenTarget Target(Records);
  emitSourceFileHeader(" * " + escapeForComment(Target.getName()) + " Disassembler", OS);
  if (Target.getName() == "X86")
    emitX86Decoder(Target, OS);
  else
    EmitFixedLenDecoder(Target, OS, getDecoderSyntax(Target.getName()));
}

} // namespace vorn
