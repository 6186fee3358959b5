// -gen-disassembler: chooses the decoder generator that suits the target.

#include "Backends.h"

#include "Encoding/FixedLenDecoderEmitter.h"
#include "Encoding/X86Decoder.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/RundelBackend.h"

namespace vorn {
namespace {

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
    EmitX86Decoder(Target, OS);
  else
    EmitFixedLenDecoder(Target, OS, getDecoderSyntax(Target.getName()));
}

} // namespace vorn
