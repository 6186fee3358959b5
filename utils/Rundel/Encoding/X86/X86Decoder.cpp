// Gathers the instructions that the X86 decoder recognises into its tables, and writes them.

#include "Encoding/X86Decoder.h"

#include "Encoding/X86/X86DisassemblerTables.h"
#include "Encoding/X86/X86RecognizableInstr.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <limits>

namespace vorn {

// Enters all instructions into one set of tables, numbered by their place in the target's list,
// before it asks for conflicts, so that a single run reports every clash.
void EmitX86Decoder(const CodeGenTarget& Target, raw_ostream& OS) {
  using namespace X86Disassembler;
  const ArrayRef<SMLoc> Loc = Target.getTargetRecord()->getLoc();
  const std::vector<const CodeGenInstruction*>& Instructions = Target.getInstrsByEnum();
  // Numbers have 16 bits, so 65536 instructions just fit, as 0 to 65535. The sum is computed as
  // `int` and does not wrap.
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

} // namespace vorn
