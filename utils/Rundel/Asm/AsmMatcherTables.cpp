// Writes the match tables and `MatchInstructionImpl`, which tries the rows of a statement's
// mnemonic in order and keeps the most telling reason for which they fail.

#include "Asm/AsmMatcherEmitter.h"

#include "EmitterSupport.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr StringRef SearchPredicate = R"(  // Predicate for searching for an opcode.
  struct LessOpcode {
    bool operator()(const MatchEntry &LHS, StringRef RHS) {
      return LHS.getMnemonic() < RHS;
    }
    bool operator()(StringRef LHS, const MatchEntry &RHS) {
      return LHS < RHS.getMnemonic();
    }
    bool operator()(const MatchEntry &LHS, const MatchEntry &RHS) {
      return LHS.getMnemonic() < RHS.getMnemonic();
    }
  };
)";

constexpr StringRef MatchInstructionHead = R"(unsigned @Class@::
MatchInstructionImpl(const OperandVector &Operands,
                     MCInst &Inst, uint64_t &ErrorInfo,
                     bool matchingInlineAsm, unsigned VariantID) {
  // Eliminate obvious mismatches.
  if (Operands.size() > @MaxLength@) {
    ErrorInfo = @MaxLength@;
    return Match_InvalidOperand;
  }

  // Get the current feature set.
  uint64_t AvailableFeatures = getAvailableFeatures();

)";

constexpr StringRef ErrorState = R"(  // Some state to try to produce better error messages.
  bool HadMatchOtherThanFeatures = false;
  bool HadMatchOtherThanPredicate = false;
  unsigned RetCode = Match_InvalidOperand;
  uint64_t MissingFeatures = ~0ULL;
  // Set ErrorInfo to the operand that mismatches if it is
  // wrong for all instances of the instruction.
  ErrorInfo = ~0ULL;
)";

constexpr StringRef OperandCheck =
    R"(      auto Formal = static_cast<MatchClassKind>(it->Classes[FormalIdx]);
      if (ActualIdx >= Operands.size()) {
        OperandsValid = (Formal == InvalidMatchClass) || isSubclass(Formal, OptionalMatchClass);
        if (!OperandsValid) ErrorInfo = ActualIdx;
        break;
      }
      MCParsedAsmOperand &Actual = *Operands[ActualIdx];
      unsigned Diag = validateOperandClass(Actual, Formal);
      if (Diag == Match_Success) {
        ++ActualIdx;
        continue;
      }
      // If the generic handler indicates an invalid operand
      // failure, check for a special case.
      if (Diag == Match_InvalidOperand) {
        Diag = validateTargetOperandClass(Actual, Formal);
        if (Diag == Match_Success) {
          ++ActualIdx;
          continue;
        }
      }
      // If current formal operand wasn't matched and it is optional
      // then try to match next formal operand
      if (Diag == Match_InvalidOperand && isSubclass(Formal, OptionalMatchClass))
        continue;
      // If this operand is broken for all of the instances of this
      // mnemonic, keep track of it so we can report loc info.
      // If we already had a match that only failed due to a
      // target predicate, that diagnostic is preferred.
      if (!HadMatchOtherThanPredicate &&
          (it == MnemonicRange.first || ErrorInfo <= ActualIdx)) {
        ErrorInfo = ActualIdx;
        // InvalidOperand is the default. Prefer specificity.
        if (Diag != Match_InvalidOperand)
          RetCode = Diag;
      }
      // Otherwise, just reject this instance of the mnemonic.
      OperandsValid = false;
      break;
)";

constexpr StringRef CandidateCheck = R"(    if (!OperandsValid) continue;
    if ((AvailableFeatures & it->RequiredFeatures) != it->RequiredFeatures) {
      HadMatchOtherThanFeatures = true;
      uint64_t NewMissingFeatures = it->RequiredFeatures & ~AvailableFeatures;
      if (countPopulation(NewMissingFeatures) <=
          countPopulation(MissingFeatures))
        MissingFeatures = NewMissingFeatures;
      continue;
    }

    Inst.clear();

    if (matchingInlineAsm) {
      Inst.setOpcode(it->Opcode);
      convertToMapAndConstraints(it->ConvertFn, Operands);
      return Match_Success;
    }

    // We have selected a definite instruction, convert the parsed
    // operands into the appropriate MCInst.
    convertToMCInst(it->ConvertFn, Inst, it->Opcode, Operands);

    // We have a potential match. Check the target predicate to
    // handle any context sensitive constraints.
    unsigned MatchResult;
    if ((MatchResult = checkTargetMatchPredicate(Inst)) != Match_Success) {
      Inst.clear();
      RetCode = MatchResult;
      HadMatchOtherThanPredicate = true;
      continue;
    }

)";

constexpr StringRef DeprecationWarning = R"(    std::string Info;
    if (MII.get(Inst.getOpcode()).getDeprecatedInfo(Inst, getSTI(), Info)) {
      SMLoc Loc = ((@Operand@&)*Operands[0]).getStartLoc();
      getParser().Warning(Loc, Info, None);
    }
)";

constexpr StringRef FailureReport =
    R"(  // Okay, we had no match.  Try to return a useful error code.
  if (HadMatchOtherThanPredicate || !HadMatchOtherThanFeatures)
    return RetCode;

  // Missing feature matches return which features were missing
  ErrorInfo = MissingFeatures;
  return Match_MissingFeature;
)";

/// Writes the rows of the matchables, and the functions that search them.
class MatcherWriter {
public:
  MatcherWriter(const AsmMatcherInfo& Info, const MnemonicTable& Mnemonics, raw_ostream& OS)
      : Info(Info), Mnemonics(Mnemonics), OS(OS) {
    for (const MatchableInfo* Matchable : Info.Matchables)
      MaxNumOperands = std::max(MaxNumOperands, Matchable->AsmOperands.size());
  }

  void emitMatchEntry() const;
  void emitMatchTables() const;
  void emitMnemonicIsValid() const;
  void emitMatchInstructionImpl(bool AliasesWritten) const;

private:
  bool hasRows(const AsmVariantInfo& Variant) const;
  void emitRow(const MatchableInfo& Matchable) const;
  void emitVariantSwitch() const;
  void emitMnemonicFetch(bool AliasesWritten) const;
  void emitSearch() const;
  void emitCandidateLoop() const;
  void emitSuccess() const;

  const AsmMatcherInfo& Info;
  const MnemonicTable& Mnemonics;
  raw_ostream& OS;
  size_t MaxNumOperands = 0;
};

void MatcherWriter::emitMatchEntry() const {
  OS << "namespace {\n"
     << "  struct MatchEntry {\n"
     << "    " << Mnemonics.getOffsetType() << " Mnemonic;\n"
     << "    uint16_t Opcode;\n"
     << "    " << getMinimalTypeForRange(Info.Matchables.size()) << " ConvertFn;\n"
     << "    " << getFeatureMaskType(Info) << " RequiredFeatures;\n"
     << "    " << getMatchClassType(Info) << " Classes[" << MaxNumOperands << "];\n";
  MnemonicTable::emitAccessor(OS);
  OS << "  };\n\n" << SearchPredicate << "} // end anonymous namespace.\n\n";
}

bool MatcherWriter::hasRows(const AsmVariantInfo& Variant) const {
  return std::ranges::any_of(Info.Matchables, [&](const MatchableInfo* Matchable) {
    return Matchable->AsmVariantID == Variant.AsmVariantNo;
  });
}

/// A variant without rows gets no table, since C++ has no arrays of no elements.
void MatcherWriter::emitMatchTables() const {
  for (size_t Index = 0; Index != Info.Variants.size(); ++Index) {
    if (!hasRows(Info.Variants[Index]))
      continue;
    OS << "static const MatchEntry MatchTable" << Index << "[] = {\n";
    for (const MatchableInfo* Matchable : Info.Matchables)
      if (Matchable->AsmVariantID == Info.Variants[Index].AsmVariantNo)
        emitRow(*Matchable);
    OS << "};\n\n";
  }
}

void MatcherWriter::emitRow(const MatchableInfo& Matchable) const {
  OS << "  { ";
  Mnemonics.emitOffset(Matchable.Mnemonic, OS);
  OS << ", " << Info.Target.getName() << "::" << Matchable.getResultInst().TheDef->getName() << ", "
     << Matchable.ConversionSignature << ", " << getFeatureMask(Matchable.RequiredFeatures)
     << ", { ";
  ListSeparator Comma;
  for (const MatchableInfo::AsmOperand& Op : Matchable.AsmOperands)
    OS << Comma << Op.Class->EnumName;
  OS << " }, },\n";
}

void MatcherWriter::emitVariantSwitch() const {
  OS << R"(  // Find the appropriate table for this asm variant.
  const MatchEntry *Start, *End;
  switch (VariantID) {
  default: vorn_unreachable("invalid variant!");
)";
  for (size_t Index = 0; Index != Info.Variants.size(); ++Index) {
    OS << "  case " << Info.Variants[Index].AsmVariantNo << ": ";
    if (hasRows(Info.Variants[Index]))
      OS << "Start = std::begin(MatchTable" << Index << "); End = std::end(MatchTable" << Index
         << "); break;\n";
    else
      OS << "Start = End = nullptr; break;\n";
  }
  OS << "  }\n";
}

void MatcherWriter::emitMnemonicIsValid() const {
  OS << "bool " << Info.ParserClass << "::\n"
     << "mnemonicIsValid(StringRef Mnemonic, unsigned VariantID) {\n";
  emitVariantSwitch();
  OS << R"(  // Search the table.
  auto MnemonicRange = std::equal_range(Start, End, Mnemonic, LessOpcode());
  return MnemonicRange.first != MnemonicRange.second;
}

)";
}

void MatcherWriter::emitMatchInstructionImpl(bool AliasesWritten) const {
  const size_t MaxLength = MaxNumOperands + Info.HasMnemonicFirst;
  OS << fillIn(MatchInstructionHead, {{"Class", Info.ParserClass}, {"MaxLength", MaxLength}});
  emitMnemonicFetch(AliasesWritten);
  OS << ErrorState;
  emitVariantSwitch();
  emitSearch();
  emitCandidateLoop();
  OS << FailureReport << "}\n\n";
}

void MatcherWriter::emitMnemonicFetch(bool AliasesWritten) const {
  OS << "  // Get the instruction mnemonic, which is the first token.\n"
     << (Info.HasMnemonicFirst ? "  StringRef "
                               : "  StringRef Mnemonic;\n  if (Operands[0]->isToken())\n    ")
     << "Mnemonic = ((" << Info.OperandClass << "&)*Operands[0]).getToken();\n\n";
  if (AliasesWritten)
    OS << R"(  // Process all MnemonicAliases to remap the mnemonic.
  applyMnemonicAliases(Mnemonic, AvailableFeatures, VariantID);

)";
}

void MatcherWriter::emitSearch() const {
  OS << "  // Search the table.\n";
  if (Info.HasMnemonicFirst)
    OS << "  auto MnemonicRange = std::equal_range(Start, End, Mnemonic, LessOpcode());\n";
  else
    OS << R"(  auto MnemonicRange = std::make_pair(Start, End);
  unsigned SIndex = Mnemonic.empty() ? 0 : 1;
  if (!Mnemonic.empty())
    MnemonicRange = std::equal_range(Start, End, Mnemonic.lower(), LessOpcode());
)";
  OS << R"(
  // Return a more specific error code if no mnemonics match.
  if (MnemonicRange.first == MnemonicRange.second)
    return Match_MnemonicFail;

)";
}

void MatcherWriter::emitCandidateLoop() const {
  OS << R"(  for (const MatchEntry *it = MnemonicRange.first, *ie = MnemonicRange.second;
       it != ie; ++it) {
)";
  if (Info.HasMnemonicFirst)
    MnemonicTable::emitAssertion(OS);
  OS << "    bool OperandsValid = true;\n"
     << "    for (unsigned FormalIdx = "
     << (Info.HasMnemonicFirst ? "0, ActualIdx = 1" : "SIndex, ActualIdx = SIndex")
     << "; FormalIdx != " << MaxNumOperands << "; ++FormalIdx) {\n"
     << OperandCheck << "    }\n\n"
     << CandidateCheck;
  emitSuccess();
  OS << "  }\n\n";
}

void MatcherWriter::emitSuccess() const {
  const std::string& Cleanup = Info.AsmParser->getValueAsString("AsmParserInstCleanup");
  if (!Cleanup.empty())
    OS << "    " << Cleanup << "(Inst);\n";
  if (std::ranges::any_of(Info.Matchables, &MatchableInfo::HasDeprecation))
    OS << fillIn(DeprecationWarning, {{"Operand", Info.OperandClass}});
  OS << "    return Match_Success;\n";
}

} // namespace

void checkOpcodesFit(const AsmMatcherInfo& Info) {
  // Without matchables the target may have no instructions to number at all.
  if (Info.Matchables.empty())
    return;
  constexpr size_t MaxInstructions = UINT16_MAX + 1;
  const std::vector<const CodeGenInstruction*>& Instructions = Info.Target.getInstrsByEnum();
  if (Instructions.size() > MaxInstructions)
    PrintFatalError(Instructions[MaxInstructions]->TheDef, "too many instructions (at most 65536)");
}

void emitMatcher(const AsmMatcherInfo& Info, const MnemonicTable& Mnemonics, bool AliasesWritten,
                 raw_ostream& OS) {
  const MatcherWriter Writer(Info, Mnemonics, OS);
  Mnemonics.emit(OS);
  Writer.emitMatchEntry();
  Writer.emitMatchTables();
  if (Info.HasMnemonicFirst)
    Writer.emitMnemonicIsValid();
  Writer.emitMatchInstructionImpl(AliasesWritten);
}

} // namespace vorn
