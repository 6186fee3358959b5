// -gen-subtarget: the features and processors of a target, their scheduling tables, and the
// generated base of the target's subtarget class.

#include "Backends.h"

#include "EmitterSupport.h"
#include "Tables/SubtargetSchedModel.h"
#include "Tables/SubtargetVariants.h"
#include "Target/CodeGenSchedule.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/raw_ostream.h"

#include <string>

namespace vorn {
namespace {

/// The size of the consumer's feature bit set.
constexpr size_t MaxSubtargetFeatures = 128;

constexpr SectionStyle Style = {.EmptyLineBefore = true};

constexpr StringRef ParseFeaturesHead = R"(#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"
// ParseSubtargetFeatures - Parses features string setting specified
// subtarget options.
void vorn::@Target@Subtarget::ParseSubtargetFeatures(StringRef CPU, StringRef FS) {
  DEBUG(dbgs() << "\nFeatures:" << FS);
  DEBUG(dbgs() << "\nCPU:" << CPU << "\n\n");
)";

constexpr StringRef ClassDeclaration = R"(namespace vorn {
class DFAPacketizer;
struct @Class@ : public TargetSubtargetInfo {
  explicit @Class@(const Triple &TT, StringRef CPU, StringRef FS);
public:
  unsigned resolveSchedClass(unsigned SchedClass,  const MachineInstr *DefMI, const TargetSchedModel *SchedModel) const override;
  DFAPacketizer *createDFAPacketizer(const InstrItineraryData *IID) const;
};
} // end vorn namespace
)";

constexpr StringRef TableDeclarations =
    R"(extern const vorn::SubtargetFeatureKV @Target@FeatureKV[];
extern const vorn::SubtargetFeatureKV @Target@SubTypeKV[];
extern const vorn::SubtargetInfoKV @Target@ProcSchedKV[];
extern const vorn::MCWriteProcResEntry @Target@WriteProcResTable[];
extern const vorn::MCWriteLatencyEntry @Target@WriteLatencyTable[];
extern const vorn::MCReadAdvanceEntry @Target@ReadAdvanceTable[];
)";

constexpr StringRef ItineraryDeclarations = R"(extern const vorn::InstrStage @Target@Stages[];
extern const unsigned @Target@OperandCycles[];
extern const unsigned @Target@ForwardingPaths[];
)";

/// Writes the five sections of the subtarget information.
class SubtargetEmitter {
public:
  SubtargetEmitter(const RecordKeeper& Records, const CodeGenTarget& CGTarget)
      : Records(Records),
        SchedModels(CGTarget.getSchedModels()),
        Target(CGTarget.getName()),
        ClassName(Target + "GenSubtargetInfo") {}

  void run(raw_ostream& OS);

private:
  void emitFeatureEnum(raw_ostream& OS) const;
  void emitMCDesc(raw_ostream& OS);
  void emitFeatureKeyValues(raw_ostream& OS);
  void emitProcessorKeyValues(raw_ostream& OS) const;
  std::string getFeatureSet(const RecVec& Members) const;
  void emitFactory(raw_ostream& OS) const;
  std::string getSchedTableArgs() const;
  std::string getItineraryArgs() const;
  void emitParseFeatures(raw_ostream& OS) const;
  void emitClassDeclaration(raw_ostream& OS) const;
  void emitClassDefinition(raw_ostream& OS) const;
  void emitConstructor(raw_ostream& OS) const;

  const RecordKeeper& Records;
  const CodeGenSchedModels& SchedModels;
  const std::string Target;
  const std::string ClassName;
  /// A feature's position here is its bit.
  RecVec Features;
  /// The features that have a row in the key-value table.
  unsigned NumFeatures = 0;
};

void SubtargetEmitter::run(raw_ostream& OS) {
  Features = getSortedDefs(Records, "SubtargetFeature");
  if (Features.size() > MaxSubtargetFeatures)
    PrintFatalError("Too many subtarget features! Bump MAX_SUBTARGET_FEATURES.");
  for (const Record* Feature : Features) {
    checkCppIdentifier(Feature->getName(), Feature, "subtarget feature");
    // The parser assigns the value to a member of this name.
    checkCppIdentifier(Feature->getValueAsString("Attribute"), Feature, "subtarget attribute");
  }

  emitSourceFileHeader("Subtarget Enumeration Source Fragment", OS);
  emitFeatureEnum(OS);
  emitMCDesc(OS);
  emitParseFeatures(OS);
  emitClassDeclaration(OS);
  emitClassDefinition(OS);
}

void SubtargetEmitter::emitFeatureEnum(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_SUBTARGETINFO_ENUM", Style);
  OS << "namespace vorn {\n";
  if (!Features.empty()) {
    OS << "namespace " << Target << " {\nenum {\n";
    ListSeparator NextRow(",\n");
    for (size_t Bit = 0; Bit != Features.size(); ++Bit)
      OS << NextRow << "  " << Features[Bit]->getName() << " = " << Bit;
    OS << "\n};\n}\n";
  }
  OS << "} // end vorn namespace\n";
}

void SubtargetEmitter::emitMCDesc(raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_SUBTARGETINFO_MC_DESC", Style);
  OS << "namespace vorn {\n";
  emitFeatureKeyValues(OS);
  OS << '\n';
  emitProcessorKeyValues(OS);
  OS << '\n';
  EmitSchedModel(SchedModels, Target, OS);
  OS << '\n';
  emitFactory(OS);
  OS << "} // end vorn namespace\n";
}

void SubtargetEmitter::emitFeatureKeyValues(raw_ostream& OS) {
  if (Features.empty())
    return;
  OS << "// Sorted (by key) array of values for CPU features.\n"
     << "extern const vorn::SubtargetFeatureKV " << Target << "FeatureKV[] = {\n";
  const RecVec ByKey = getSortedDefs<LessRecordFieldName>(Records, "SubtargetFeature");
  for (Record* Feature : ByKey) {
    const StringRef Name = Feature->getValueAsString("Name");
    const StringRef Desc = Feature->getValueAsString("Desc");
    if (Name.empty())
      continue;
    OS << "  { \"" << escapeForLiteral(Name) << "\", \"" << escapeForLiteral(Desc) << "\", "
       << getFeatureSet({Feature}) << ", "
       << getFeatureSet(Feature->getValueAsListOfDefs("Implies")) << " }"
       << (Feature == ByKey.back() ? "\n" : ",\n");
    ++NumFeatures;
  }
  OS << "};\n";
}

void SubtargetEmitter::emitProcessorKeyValues(raw_ostream& OS) const {
  OS << "// Sorted (by key) array of values for CPU subtype.\n"
     << "extern const vorn::SubtargetFeatureKV " << Target << "SubTypeKV[] = {\n";
  for (const Record* Processor : SchedModels.Processors) {
    const std::string Name = escapeForLiteral(Processor->getValueAsString("Name"));
    OS << "  { \"" << Name << "\", \"Select the " << Name << " processor\", "
       << getFeatureSet(Processor->getValueAsListOfDefs("Features")) << ", { } }"
       << (Processor == SchedModels.Processors.back() ? "\n" : ",\n");
  }
  OS << "};\n";
}

std::string SubtargetEmitter::getFeatureSet(const RecVec& Members) const {
  const auto Qualify = [&](const Record* Def) { return ' ' + Target + "::" + Def->getName(); };
  return '{' + join(Members, ",", Qualify) + " }";
}

void SubtargetEmitter::emitFactory(raw_ostream& OS) const {
  const StringRef NextLine = "\n                      ";
  OS << "static inline MCSubtargetInfo *create" << Target
     << "MCSubtargetInfoImpl(const Triple &TT, StringRef CPU, StringRef FS) {\n"
     << "  return new MCSubtargetInfo(TT, CPU, FS, "
     << (NumFeatures ? Target + "FeatureKV, " : "None, ")
     << (SchedModels.Processors.empty() ? "None, " : Target + "SubTypeKV, ") << NextLine
     << getSchedTableArgs();
  if (SchedModels.hasItineraries())
    OS << NextLine;
  OS << getItineraryArgs() << ");\n}\n\n";
}

std::string SubtargetEmitter::getSchedTableArgs() const {
  return Target + "ProcSchedKV, " + Target + "WriteProcResTable, " + Target +
         "WriteLatencyTable, " + Target + "ReadAdvanceTable, ";
}

std::string SubtargetEmitter::getItineraryArgs() const {
  if (!SchedModels.hasItineraries())
    return "0, 0, 0";
  return Target + "Stages, " + Target + "OperandCycles, " + Target + "ForwardingPaths";
}

void SubtargetEmitter::emitParseFeatures(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_SUBTARGETINFO_TARGET_DESC", Style);
  OS << fillIn(ParseFeaturesHead, {{"Target", Target}});
  if (!Features.empty())
    OS << R"(  InitMCProcessorInfo(CPU, FS);
  const FeatureBitset& Bits = getFeatureBits();
)";
  for (const Record* Feature : Features) {
    const StringRef Value = Feature->getValueAsString("Value");
    const StringRef Attribute = Feature->getValueAsString("Attribute");
    OS << "  if (Bits[" << Target << "::" << Feature->getName() << ']';
    if (Value != "true" && Value != "false")
      OS << " && " << Attribute << " < " << Value;
    OS << ") " << Attribute << " = " << Value << ";\n";
  }
  OS << "}\n";
}

void SubtargetEmitter::emitClassDeclaration(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_SUBTARGETINFO_HEADER", Style);
  OS << fillIn(ClassDeclaration, {{"Class", ClassName}});
}

void SubtargetEmitter::emitClassDefinition(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_SUBTARGETINFO_CTOR", Style);
  OS << R"(#include "vorn/CodeGen/TargetSchedule.h"
namespace vorn {
)";
  OS << fillIn(TableDeclarations, {{"Target", Target}});
  if (SchedModels.hasItineraries())
    OS << fillIn(ItineraryDeclarations, {{"Target", Target}});
  emitConstructor(OS);
  emitResolveSchedClass(Records, SchedModels, ClassName, OS);
  OS << "} // end vorn namespace\n";
}

void SubtargetEmitter::emitConstructor(raw_ostream& OS) const {
  const auto TableArg = [&](const char* Name, size_t Size) {
    return Size ? "makeArrayRef(" + Target + Name + ", " + utostr(Size) + "), " : "None, ";
  };
  const StringRef NextLine = "\n                        ";
  OS << ClassName << "::" << ClassName << "(const Triple &TT, StringRef CPU, StringRef FS)\n"
     << "  : TargetSubtargetInfo(TT, CPU, FS, " << TableArg("FeatureKV", NumFeatures)
     << TableArg("SubTypeKV", SchedModels.Processors.size()) << NextLine << getSchedTableArgs()
     << NextLine << getItineraryArgs() << ") {}\n\n";
}

} // namespace

void EmitSubtarget(RecordKeeper& Records, raw_ostream& OS) {
  const CodeGenTarget Target(Records);
  checkCppIdentifier(Target.getName(), Target.getTargetRecord(), "target");
  SubtargetEmitter(Records, Target).run(OS);
}

} // namespace vorn
