// The entry of -gen-asm-matcher, its sections, and the text about features and register names.

#include "Asm/AsmMatcherEmitter.h"

#include "Backends.h"
#include "EmitterSupport.h"
#include "Target/CodeGenRegisters.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/ADT/StringSet.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Rundel/StringMatcher.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/Debug.h"

#include <algorithm>
#include <ranges>
#include <set>

namespace vorn {
namespace {

// Turns a target's records into the C++ text of its assembly matcher, a run of sections behind
// include guards. EmitAsmMatcher first builds and sorts the model, then works out what several
// sections need, and only then starts to write, so an error in that work leaves no partial output.
// The emit functions share the finished model and one stream, and their order is the order of the
// sections. The prefix option is global state read twice: to choose the instructions and to decide
// whether mnemonic aliases are written.
cl::opt<std::string> MatchPrefix("match-prefix",
                                 cl::desc("Only match instructions with the given prefix"));

// Shared by every section except the declarations, which bring their own closing text. Each guard
// object lives to the end of its function, so the section closes after all that the function
// writes.
constexpr SectionStyle Style = {.EmptyLineBefore = true, .EmptyLineAfterOpening = true};

/// Only matchables of one mnemonic and operand count can be ambiguous, and the sorted list holds
/// them together.
void reportAmbiguities(ArrayRef<MatchableInfo*> Matchables) {
  const auto IsNeighbour = [](const MatchableInfo& A, const MatchableInfo& B) {
    return A.Mnemonic == B.Mnemonic && A.AsmOperands.size() == B.AsmOperands.size();
  };
  uint64_t Count = 0;
  for (auto A = Matchables.begin(); A != Matchables.end(); ++A) {
    // Starting past A visits each pair once, and stopping at the first stranger keeps the scan
    // inside the group. Count is of pairs, not matchables: three that are ambiguous with each
    // other give 1-2, 1-3 and 2-3, so 3.
    for (auto B = A + 1; B != Matchables.end() && IsNeighbour(**A, **B); ++B) {
      if (!(*A)->couldMatchAmbiguouslyWith(**B))
        continue;
      errs() << "warning: ambiguous matchables:\n";
      (*A)->dump();
      errs() << "\nis incomparable with:\n";
      (*B)->dump();
      errs() << "\n\n";
      ++Count;
    }
  }
  if (Count)
    errs() << "warning: " << Count << " ambiguous matchables!\n";
}

void emitDeclarations(const AsmMatcherInfo& Info, bool HasCustomParsers, raw_ostream& OS) {
  const GuardedSection Section(
      OS, "GET_ASSEMBLER_HEADER",
      {.EmptyLineBefore = true, .Closing = "#endif // GET_ASSEMBLER_HEADER_INFO\n\n"});
  OS << R"(  // This should be included into the middle of the declaration of
  // your subclasses implementation of MCTargetAsmParser.
  uint64_t ComputeAvailableFeatures(const FeatureBitset& FB) const;
  void convertToMCInst(unsigned Kind, MCInst &Inst, unsigned Opcode,
                       const OperandVector &Operands);
  void convertToMapAndConstraints(unsigned Kind,
                           const OperandVector &Operands) override;
)";
  if (Info.HasMnemonicFirst)
    OS << "  bool mnemonicIsValid(StringRef Mnemonic, unsigned VariantID);\n";
  OS << R"(  unsigned MatchInstructionImpl(const OperandVector &Operands,
                                MCInst &Inst,
                                uint64_t &ErrorInfo, bool matchingInlineAsm,
                                unsigned VariantID = 0);
)";
  // Depends on the same list of operand match entries as the custom parsing code in
  // emitImplementation, so the declarations and that code appear together or not at all.
  if (HasCustomParsers)
    OS << R"(
  enum OperandMatchResultTy {
    MatchOperand_Success,    // operand matched successfully
    MatchOperand_NoMatch,    // operand did not match
    MatchOperand_ParseFail   // operand matched but had errors
  };
  OperandMatchResultTy MatchOperandParserImpl(
    OperandVector &Operands,
    StringRef Mnemonic);
  OperandMatchResultTy tryCustomParseOperand(
    OperandVector &Operands,
    unsigned MCK);

)";
}

void emitOperandDiagnosticTypes(const AsmMatcherInfo& Info, raw_ostream& OS) {
  // Several classes may share a diagnostic type, but an enumerator may be written only once. The
  // set also sorts by text, so the output does not depend on the order of the classes.
  std::set<StringRef> Types;
  for (const ClassInfo* Class : Info.Classes)
    if (!Class->DiagnosticType.empty())
      Types.insert(Class->DiagnosticType);

  const GuardedSection Section(OS, "GET_OPERAND_DIAGNOSTIC_TYPES", Style);
  for (const StringRef Type : Types)
    OS << "  Match_" << Type << ",\n";
  // Without any type the section stays empty, end marker included. The lines form no enum of their
  // own; they are to be included inside one.
  if (!Types.empty())
    OS << "  END_OPERAND_DIAGNOSTIC_TYPES\n";
}

void emitSubtargetFeatureFlags(const AsmMatcherInfo& Info, raw_ostream& OS) {
  OS << "// Flags for subtarget features that participate in instruction matching.\n"
     << "enum SubtargetFeatureFlag : " << getFeatureMaskType(Info) << " {\n";
  // The map's order need not be that of Index, so the value comes from Index: 3 gives 1ULL << 3,
  // which is 8. collectFeatures keeps Index below 64, so the shift stays in range.
  for (const SubtargetFeatureInfo& Feature : std::views::values(Info.SubtargetFeatures))
    OS << "  " << Feature.getEnumName() << " = (1ULL << " << Feature.Index << "),\n";
  OS << "  Feature_None = 0\n};\n\n";
}

// One name wrapped in a vector, so that this and getAltNames have the same signature and either
// can be passed to emitRegisterLookup.
std::vector<StringRef> getAsmName(const Record* Reg) { return {Reg->getValueAsString("AsmName")}; }

std::vector<StringRef> getAltNames(const Record* Reg) {
  std::vector<StringRef> Names = Reg->getValueAsListOfStrings("AltNames");
  // A name made only of blanks becomes empty here, and emitRegisterLookup skips it.
  for (StringRef& Name : Names)
    Name = Name.trim(WhiteSpace);
  return Names;
}

/// Writes a function from names to registers. Of two that share a name, the first one has it.
void emitRegisterLookup(StringRef Function, std::vector<StringRef> (*GetNames)(const Record*),
                        const CodeGenTarget& Target, raw_ostream& OS) {
  // Each name is paired with the code to run when it matches: a register whose EnumValue is 5
  // gives "return 5;".
  std::vector<StringMatcher::StringPair> Matches;
  StringSet Taken;
  for (const CodeGenRegister& Reg : Target.getRegBank().getRegisters())
    for (const StringRef Name : GetNames(Reg.TheDef))
      if (!Name.empty() && Taken.insert(Name).second)
        Matches.emplace_back(Name, "return " + utostr(Reg.EnumValue) + ";");

  OS << "static unsigned " << Function << "(StringRef Name) {\n";
  // A name that matches nothing falls through to the final return, so 0 tells the caller that
  // there is no such register.
  StringMatcher("Name", Matches, OS).Emit();
  OS << "  return 0;\n}\n\n";
}

void emitRegisterMatcher(const AsmMatcherInfo& Info, raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_REGISTER_MATCHER", Style);
  // The sections for feature names and for the implementation use these enumerators, so a consumer
  // has to include this section before them.
  emitSubtargetFeatureFlags(Info, OS);
  if (Info.AsmParser->getValueAsBit("ShouldEmitMatchRegisterName"))
    emitRegisterLookup("MatchRegisterName", getAsmName, Info.Target, OS);
  if (Info.AsmParser->getValueAsBit("ShouldEmitMatchRegisterAltName"))
    emitRegisterLookup("MatchRegisterAltName", getAltNames, Info.Target, OS);
}

void emitSubtargetFeatureNames(const AsmMatcherInfo& Info, raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_SUBTARGET_FEATURE_NAME", Style);
  OS << R"(// User-level names for subtarget features that participate in
// instruction matching.
static const char *getSubtargetFeatureName(uint64_t Val) {
)";
  if (Info.SubtargetFeatures.empty()) {
    OS << "  return \"(unknown)\";\n";
  } else {
    OS << "  switch(Val) {\n";
    // PredicateName is free text that ends up inside a string literal, hence the escaping. The
    // enumerator was already checked as an identifier in collectFeatures.
    for (const auto& [Def, Feature] : Info.SubtargetFeatures)
      OS << "  case " << Feature.getEnumName() << ": return \""
         << escapeForLiteral(Def->getValueAsString("PredicateName")) << "\";\n";
    OS << "  default: return \"(unknown)\";\n  }\n";
  }
  OS << "}\n\n";
}

/// The tests of the `AssemblerCondString` of each feature, in the order of the features.
using FeatureConditions = std::vector<std::vector<FeatureTest>>;

FeatureConditions getFeatureConditions(const AsmMatcherInfo& Info) {
  FeatureConditions Conditions;
  // One entry is added per feature, even if its list of tests were empty, because
  // emitComputeAvailableFeatures pairs entries with features by position alone.
  for (const Record* Def : std::views::keys(Info.SubtargetFeatures)) {
    Conditions.push_back(parseFeatureTests(Def->getValueAsString("AssemblerCondString"), Def));
    // Blanks around the name do no harm where it is written.
    for (const FeatureTest& Test : Conditions.back())
      checkCppIdentifier(Test.Feature.trim(WhiteSpace), Def, "feature of AssemblerCondString");
  }
  return Conditions;
}

void emitComputeAvailableFeatures(const AsmMatcherInfo& Info, const FeatureConditions& Conditions,
                                  raw_ostream& OS) {
  OS << "uint64_t " << Info.ParserClass << R"(::
ComputeAvailableFeatures(const FeatureBitset& FB) const {
  uint64_t Features = 0;
)";
  // The iterator advances once per feature, in step with the map that getFeatureConditions walked;
  // changing the order of either loop would attach conditions to the wrong flags. For target X, a
  // test of A and a negated test of B become "if ((FB[X::A]) && (!FB[X::B]))".
  for (auto Condition = Conditions.begin();
       const SubtargetFeatureInfo& Feature : std::views::values(Info.SubtargetFeatures)) {
    OS << "  if (";
    ListSeparator And(" && ");
    for (const FeatureTest& Test : *Condition++)
      OS << And << (Test.IsNegated ? "(!FB[" : "(FB[") << Info.Target.getName()
         << "::" << Test.Feature << "])";
    OS << ")\n    Features |= " << Feature.getEnumName() << ";\n";
  }
  OS << "  return Features;\n}\n\n";
}

/// What the section GET_MATCHER_IMPLEMENTATION is written from. It is worked out and checked in
/// the order in which it is written, before anything is.
struct Implementation {
  explicit Implementation(const AsmMatcherInfo& Info)
      // With a prefix, an alias might lead to a mnemonic that was left out.
      : Aliases(MatchPrefix.getValue().empty() ? getMnemonicAliasCode(Info) : MnemonicAliasCode()),
        Conversions(Info),
        Features(getFeatureConditions(Info)),
        Mnemonics(Info.Matchables) {
    // Runs after the fields are built, so errors found in them are reported first.
    checkOpcodesFit(Info);
  }

  // Members are initialised in the order of their declaration, so moving a field also changes
  // which error is reported first.
  const MnemonicAliasCode Aliases; ///< Empty unless the aliases are written.
  const ConversionTable Conversions;
  const FeatureConditions Features;
  const MnemonicTable Mnemonics;
};

void emitImplementation(const AsmMatcherInfo& Info, const Implementation& Parts,
                        ArrayRef<OperandMatchEntry> OperandMatchInfo, raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_MATCHER_IMPLEMENTATION", Style);
  // Passed on to emitMatcher, which must know whether applyMnemonicAliases exists in the output.
  const bool AliasesWritten = !Parts.Aliases.empty();
  if (AliasesWritten)
    emitMnemonicAliases(Info, Parts.Aliases, OS);
  Parts.Conversions.emit(OS);
  emitMatchClasses(Info, OS);
  emitComputeAvailableFeatures(Info, Parts.Features, OS);
  emitMatcher(Info, Parts.Mnemonics, AliasesWritten, OS);
  if (!OperandMatchInfo.empty())
    emitCustomOperandParsing(Info, OperandMatchInfo, Parts.Mnemonics, OS);
}

} // namespace

const char* getFeatureMaskType(const AsmMatcherInfo& Info) {
  // The highest flag decides, since an unsigned type that holds it also holds all lower flags
  // together: 8 features give 1 << 7 = 128, 9 give 1 << 8 = 256. The minimum of 1 avoids a shift
  // by a wrapped-around count when there are no features.
  const size_t NumBits = std::max<size_t>(Info.SubtargetFeatures.size(), 1);
  return getMinimalTypeForRange(uint64_t{1} << (NumBits - 1));
}

std::string getFeatureMask(ArrayRef<const SubtargetFeatureInfo*> Features) {
  return Features.empty() ? "0" : join(Features, "|", &SubtargetFeatureInfo::getEnumName);
}

void EmitAsmMatcher(RecordKeeper& Records, raw_ostream& OS) {
  const CodeGenTarget Target(Records);
  AsmMatcherInfo Info(Records, Target);
  // Everything below relies on the sorted matchables that this leaves behind; reportAmbiguities,
  // for one, would miss pairs in an unsorted list.
  Info.buildInfo(MatchPrefix.getValue());
  DEBUG_WITH_TYPE("instruction_info", std::ranges::for_each(Info.Matchables, &MatchableInfo::dump));
  DEBUG_WITH_TYPE("ambiguous_instrs", reportAmbiguities(Info.Matchables));
  const std::vector<OperandMatchEntry> OperandMatchInfo = collectOperandMatchInfo(Info);
  const Implementation Parts(Info);
  // Signatures come from the conversion table, so they can be set only once Parts exists, and must
  // be set before emitImplementation calls emitMatcher, which reads them.
  for (MatchableInfo* Matchable : Info.Matchables)
    Matchable->ConversionSignature = Parts.Conversions.getSignature(*Matchable);

  emitSourceFileHeader("Assembly Matcher Source Fragment", OS);
  emitDeclarations(Info, !OperandMatchInfo.empty(), OS);
  emitOperandDiagnosticTypes(Info, OS);
  emitRegisterMatcher(Info, OS);
  emitSubtargetFeatureNames(Info, OS);
  emitImplementation(Info, Parts, OperandMatchInfo, OS);
}

} // namespace vorn
