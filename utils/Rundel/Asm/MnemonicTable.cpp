// Lays out the mnemonics, and writes the string and the code that reads it.

#include "Asm/MnemonicTable.h"

#include "EmitterSupport.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <cstdint>

namespace vorn {

MnemonicTable::MnemonicTable(ArrayRef<MatchableInfo*> Matchables) {
  for (const MatchableInfo* Matchable : Matchables) {
    // The generated code reads the length through a plain char, which may be signed.
    const std::string& Mnemonic = Matchable->Mnemonic;
    if (Mnemonic.size() > INT8_MAX)
      Matchable->fail("mnemonic is too long (at most 127 bytes)");
    const unsigned Offset = Strings.GetOrAddStringOffset(
        static_cast<char>(Mnemonic.size()) + Mnemonic, /*AppendZero=*/false);
    Offsets[Mnemonic] = Offset;
    MaxOffset = std::max(MaxOffset, Offset);
  }
}

const char* MnemonicTable::getOffsetType() const { return getMinimalTypeForRange(MaxOffset); }

void MnemonicTable::emit(raw_ostream& OS) const {
  OS << "static const char *const MnemonicTable =\n";
  Strings.EmitString(OS);
  OS << ";\n\n";
}

void MnemonicTable::emitOffset(StringRef Mnemonic, raw_ostream& OS) const {
  OS << Offsets.lookup(Mnemonic) << " /* " << escapeForComment(Mnemonic) << " */";
}

void MnemonicTable::emitAccessor(raw_ostream& OS) {
  OS << R"(    StringRef getMnemonic() const {
      return StringRef(MnemonicTable + Mnemonic + 1,
                       MnemonicTable[Mnemonic]);
    }
)";
}

void MnemonicTable::emitAssertion(raw_ostream& OS) {
  OS << R"(    // equal_range guarantees that instruction mnemonic matches.
    assert(Mnemonic == it->getMnemonic());
)";
}

} // namespace vorn
