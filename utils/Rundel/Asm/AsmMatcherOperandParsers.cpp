// Writes the table that tells the consumer's parser where a statement may have an operand with a
// custom parser, and the functions that call those parsers.

#include "Asm/AsmMatcherEmitter.h"

#include "EmitterSupport.h"
#include "vorn/ADT/StringExtras.h"

#include <map>

namespace vorn {
namespace {

/// The generated code tests a position by shifting an int.
constexpr unsigned NumMaskBits = 31;

constexpr StringRef SearchPredicate = R"(  // Predicate for searching for an opcode.
  struct LessOpcodeOperand {
    bool operator()(const OperandMatchEntry &LHS, StringRef RHS) {
      return LHS.getMnemonic()  < RHS;
    }
    bool operator()(StringRef LHS, const OperandMatchEntry &RHS) {
      return LHS < RHS.getMnemonic();
    }
    bool operator()(const OperandMatchEntry &LHS, const OperandMatchEntry &RHS) {
      return LHS.getMnemonic() < RHS.getMnemonic();
    }
  };
)";

constexpr StringRef OperandParserHead = R"(@Class@::OperandMatchResultTy @Class@::
MatchOperandParserImpl(OperandVector &Operands,
                       StringRef Mnemonic) {
  // Get the current feature set.
  uint64_t AvailableFeatures = getAvailableFeatures();

  // Get the next operand index.
  unsigned NextOpNum = Operands.size()@LessMnemonic@;
  // Search the table.
)";

constexpr StringRef SearchByMnemonic = R"(  auto MnemonicRange =
    std::equal_range(std::begin(OperandMatchTable), std::end(OperandMatchTable),
                     Mnemonic, LessOpcodeOperand());
)";

constexpr StringRef SearchByOptionalMnemonic =
    R"(  auto MnemonicRange = std::make_pair(std::begin(OperandMatchTable), std::end(OperandMatchTable));
  if (!Mnemonic.empty())
    MnemonicRange =
      std::equal_range(std::begin(OperandMatchTable), std::end(OperandMatchTable),
                       Mnemonic, LessOpcodeOperand());
)";

constexpr StringRef EntryLoopHead = R"(
  if (MnemonicRange.first == MnemonicRange.second)
    return MatchOperand_NoMatch;

  for (const OperandMatchEntry *it = MnemonicRange.first,
       *ie = MnemonicRange.second; it != ie; ++it) {
)";

constexpr StringRef EntryCheck = R"(
    // check if the available features match
    if ((AvailableFeatures & it->RequiredFeatures) != it->RequiredFeatures) {
      continue;
    }

    // check if the operand in question has a custom parser.
    if (!(it->OperandMask & (1 << NextOpNum)))
      continue;

    // call custom parse method to handle the operand
    OperandMatchResultTy Result = tryCustomParseOperand(Operands, it->Class);
    if (Result != MatchOperand_NoMatch)
      return Result;
)";

void emitEntryType(const AsmMatcherInfo& Info, ArrayRef<OperandMatchEntry> Entries,
                   const MnemonicTable& Mnemonics, raw_ostream& OS) {
  uint32_t AllMasks = 0;
  for (const OperandMatchEntry& Entry : Entries)
    AllMasks |= Entry.OperandMask;

  OS << "namespace {\n"
     << "  struct OperandMatchEntry {\n"
     << "    " << getFeatureMaskType(Info) << " RequiredFeatures;\n"
     << "    " << Mnemonics.getOffsetType() << " Mnemonic;\n"
     << "    " << getMatchClassType(Info) << " Class;\n"
     << "    " << getMinimalTypeForRange(AllMasks) << " OperandMask;\n\n";
  MnemonicTable::emitAccessor(OS);
  OS << "  };\n\n" << SearchPredicate << "} // end anonymous namespace.\n\n";
}

void emitTable(ArrayRef<OperandMatchEntry> Entries, const MnemonicTable& Mnemonics,
               raw_ostream& OS) {
  OS << "static const OperandMatchEntry OperandMatchTable[" << Entries.size() << "] = {\n"
     << "  /* Operand List Mask, Mnemonic, Operand Class, Features */\n";
  for (const auto& [Matchable, Class, Mask] : Entries) {
    OS << "  { " << getFeatureMask(Matchable->RequiredFeatures) << ", ";
    Mnemonics.emitOffset(Matchable->Mnemonic, OS);
    OS << ", " << Class->EnumName << ", " << Mask << " /* ";
    ListSeparator Comma;
    for (unsigned Bit = 0; Bit != NumMaskBits; ++Bit)
      if (Mask >> Bit & 1)
        OS << Comma << Bit;
    OS << " */ },\n";
  }
  OS << "};\n\n";
}

void emitTryCustomParseOperand(const AsmMatcherInfo& Info, raw_ostream& OS) {
  OS << Info.ParserClass << "::OperandMatchResultTy " << Info.ParserClass << R"(::
tryCustomParseOperand(OperandVector &Operands,
                      unsigned MCK) {

  switch(MCK) {
)";
  for (const ClassInfo* Class : Info.Classes)
    if (!Class->ParserMethod.empty())
      OS << "  case " << Class->EnumName << ":\n"
         << "    return " << Class->ParserMethod << "(Operands);\n";
  OS << R"(  default:
    return MatchOperand_NoMatch;
  }
  return MatchOperand_NoMatch;
}

)";
}

void emitMatchOperandParserImpl(const AsmMatcherInfo& Info, raw_ostream& OS) {
  OS << fillIn(OperandParserHead, {{"Class", Info.ParserClass},
                                   {"LessMnemonic", Info.HasMnemonicFirst ? " - 1" : ""}});
  OS << (Info.HasMnemonicFirst ? SearchByMnemonic : SearchByOptionalMnemonic) << EntryLoopHead;
  if (Info.HasMnemonicFirst)
    MnemonicTable::emitAssertion(OS);
  OS << EntryCheck << R"(  }

  // Okay, we had no match.
  return MatchOperand_NoMatch;
}

)";
}

} // namespace

std::vector<OperandMatchEntry> collectOperandMatchInfo(const AsmMatcherInfo& Info) {
  std::vector<OperandMatchEntry> Entries;
  for (const MatchableInfo* Matchable : Info.Matchables) {
    std::map<unsigned, uint32_t> MaskByClass;
    for (unsigned Index = 0; Index != Matchable->AsmOperands.size(); ++Index) {
      const ClassInfo& Class = *Matchable->AsmOperands[Index].Class;
      if (Class.ParserMethod.empty())
        continue;
      if (Index >= NumMaskBits)
        Matchable->fail("custom-parsed operand is beyond position 30");
      MaskByClass[Class.Position] |= uint32_t{1} << Index;
    }
    for (const auto& [Position, Mask] : MaskByClass)
      Entries.push_back({Matchable, Info.Classes[Position], Mask});
  }
  return Entries;
}

void emitCustomOperandParsing(const AsmMatcherInfo& Info, ArrayRef<OperandMatchEntry> Entries,
                              const MnemonicTable& Mnemonics, raw_ostream& OS) {
  emitEntryType(Info, Entries, Mnemonics, OS);
  emitTable(Entries, Mnemonics, OS);
  emitTryCustomParseOperand(Info, OS);
  emitMatchOperandParserImpl(Info, OS);
}

} // namespace vorn
