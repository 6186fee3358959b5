// -gen-subtarget: the features and processors of a target, their scheduling tables, and the
// generated base of the target's subtarget class.

#include "Backends.h"

#include "EmitterSupport.h"
#include "Tables/RegisterEnumNames.h"
#include "Tables/SubtargetNames.h"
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

// Opens the body of the generated function. `emitParseFeatures` adds the assignments and the
// closing brace.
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

// The arrays are defined in the `GET_SUBTARGETINFO_MC_DESC` section, so the constructor's section
// has to declare them for itself. Without features there is no `FeatureKV` array, but its
// declaration does no harm because the constructor then passes `None`.
constexpr StringRef TableDeclarations =
    R"(extern const vorn::SubtargetFeatureKV @Target@FeatureKV[];
extern const vorn::SubtargetFeatureKV @Target@SubTypeKV[];
extern const vorn::SubtargetInfoKV @Target@ProcSchedKV[];
extern const vorn::MCWriteProcResEntry @Target@WriteProcResTable[];
extern const vorn::MCWriteLatencyEntry @Target@WriteLatencyTable[];
extern const vorn::MCReadAdvanceEntry @Target@ReadAdvanceTable[];
)";

// Kept apart from the other declarations because the generated code names these arrays only when
// the target has itineraries.
constexpr StringRef ItineraryDeclarations = R"(extern const vorn::InstrStage @Target@Stages[];
extern const unsigned @Target@OperandCycles[];
extern const unsigned @Target@ForwardingPaths[];
)";

/// Writes the five sections of the subtarget information.
class SubtargetEmitter {
public:
  // `ClassName` is built from the member `Target`, so `Target` must stay declared before it:
  // members are initialized in the order of their declaration.
  SubtargetEmitter(const RecordKeeper& Records, const CodeGenTarget& CGTarget)
      : Records(Records),
        SchedModels(CGTarget.getSchedModels()),
        TargetDef(CGTarget.getTargetRecord()),
        Target(CGTarget.getName()),
        ClassName(Target + "GenSubtargetInfo") {}

  void run(raw_ostream& OS);

private:
  void emitFeatureEnum(raw_ostream& OS) const;
  void emitMCDesc(const SchedModelOutput& Sched, raw_ostream& OS) const;
  void emitFeatureKeyValues(raw_ostream& OS) const;
  void emitProcessorKeyValues(raw_ostream& OS) const;
  std::string getFeatureSet(const RecVec& Members) const;
  void emitFactory(raw_ostream& OS) const;
  std::string getSchedTableArgs() const;
  std::string getItineraryArgs() const;
  void emitParseFeatures(raw_ostream& OS) const;
  void emitClassDeclaration(raw_ostream& OS) const;
  void emitClassDefinition(raw_ostream& OS) const;
  void emitConstructor(raw_ostream& OS) const;

  // The emitter refers to the records and scheduling models without owning them, so they must
  // outlive it. `EmitSubtarget` keeps both alive until `run` returns.
  const RecordKeeper& Records;
  const CodeGenSchedModels& SchedModels;
  const Record* TargetDef;
  const std::string Target;
  const std::string ClassName;
  /// A feature's position here is its bit.
  RecVec Features;
  /// The rows of the key-value tables of features, in the order of their names, and of processors.
  std::vector<std::string> FeatureRows;
  std::vector<std::string> ProcessorRows;
};

// Collects and checks first, then writes. The sections only read `Features` and the two row lists,
// and some choose their text by whether these are empty, so the lists must be complete before the
// first section.
void SubtargetEmitter::run(raw_ostream& OS) {
  Features = getSortedDefs(Records, "SubtargetFeature");
  // 128 features fill bits 0 to 127; one more would have no bit in the consumer's set.
  if (Features.size() > MaxSubtargetFeatures)
    PrintFatalError("Too many subtarget features! Bump MAX_SUBTARGET_FEATURES.");
  // The record's name becomes an enumerator, which the rows and the parser then refer to.
  for (const Record* Feature : Features) {
    checkCppIdentifier(Feature->getName(), Feature, "subtarget feature");
    // The parser assigns the value to a member of this name.
    checkCppIdentifier(Feature->getValueAsString("Attribute"), Feature, "subtarget attribute");
  }
  // A feature with an empty `Name` gets no row but keeps its bit, so `FeatureRows` can be shorter
  // than `Features`. With three features, one of them unnamed, the enumerators run from 0 to 2 but
  // the table has two rows.
  if (!Features.empty())
    for (Record* Feature : getSortedDefs<LessRecordFieldName>(Records, "SubtargetFeature"))
      if (const StringRef Name = Feature->getValueAsString("Name"); !Name.empty())
        FeatureRows.push_back("  { \"" + escapeForLiteral(Name) + "\", \"" +
                              escapeForLiteral(Feature->getValueAsString("Desc")) + "\", " +
                              getFeatureSet({Feature}) + ", " +
                              getFeatureSet(Feature->getValueAsListOfDefs("Implies")) + " }");
  // Processors use the same row type as features. The last set, where a feature lists what it
  // implies, stays empty for them.
  for (const Record* Processor : SchedModels.Processors) {
    const std::string Name = escapeForLiteral(Processor->getValueAsString("Name"));
    ProcessorRows.push_back("  { \"" + Name + "\", \"Select the " + Name + " processor\", " +
                            getFeatureSet(Processor->getValueAsListOfDefs("Features")) + ", { } }");
  }
  // Constructed before the header is written, like the checks around it, so a fatal error up to
  // this point leaves no partial text in `OS`.
  const SchedModelOutput Sched(SchedModels);
  checkSubtargetNames(SchedModels, TargetDef, Features);

  emitSourceFileHeader("Subtarget Enumeration Source Fragment", OS);
  emitFeatureEnum(OS);
  emitMCDesc(Sched, OS);
  emitParseFeatures(OS);
  emitClassDeclaration(OS);
  emitClassDefinition(OS);
}

// The enumerators sit in a namespace named after the target, which is how `getFeatureSet` and
// `emitParseFeatures` qualify them. A target without features gets neither that namespace nor the
// enum.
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

// The factory comes last because it names the arrays, which must be declared before their use.
void SubtargetEmitter::emitMCDesc(const SchedModelOutput& Sched, raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_SUBTARGETINFO_MC_DESC", Style);
  OS << "namespace vorn {\n";
  emitFeatureKeyValues(OS);
  OS << '\n';
  emitProcessorKeyValues(OS);
  OS << '\n';
  Sched.emit(Target, OS);
  OS << '\n';
  emitFactory(OS);
  OS << "} // end vorn namespace\n";
}

void SubtargetEmitter::emitFeatureKeyValues(raw_ostream& OS) const {
  // `FeatureRows` can only have entries if `Features` has some, so the factory never names an
  // array that is left out here.
  if (Features.empty())
    return;
  OS << "// Sorted (by key) array of values for CPU features.\n"
     << "extern const vorn::SubtargetFeatureKV " << Target << "FeatureKV[] = {\n";
  ListSeparator NextRow(",\n");
  for (const std::string& Row : FeatureRows)
    OS << NextRow << Row;
  OS << (FeatureRows.empty() ? "" : "\n") << "};\n";
}

void SubtargetEmitter::emitProcessorKeyValues(raw_ostream& OS) const {
  OS << "// Sorted (by key) array of values for CPU subtype.\n"
     << "extern const vorn::SubtargetFeatureKV " << Target << "SubTypeKV[] = {\n";
  // The separator goes before each row but the first, so the last row has no comma and needs its
  // line break from the statement after the loop.
  ListSeparator NextRow(",\n");
  for (const std::string& Row : ProcessorRows)
    OS << NextRow << Row;
  OS << (ProcessorRows.empty() ? "" : "\n") << "};\n";
}

// For a target `T`, the members `A` and `B` give `{ T::A, T::B }`, and an empty list gives `{ }`.
// The leading blank comes from `Qualify`, so the separator has none.
std::string SubtargetEmitter::getFeatureSet(const RecVec& Members) const {
  const auto Qualify = [&](const Record* Def) { return ' ' + Target + "::" + Def->getName(); };
  return '{' + join(Members, ",", Qualify) + " }";
}

// Features and processors are passed as `None` when they have no rows. The other tables are always
// passed by name.
void SubtargetEmitter::emitFactory(raw_ostream& OS) const {
  const StringRef NextLine = "\n                      ";
  OS << "static inline MCSubtargetInfo *create" << Target
     << "MCSubtargetInfoImpl(const Triple &TT, StringRef CPU, StringRef FS) {\n"
     << "  return new MCSubtargetInfo(TT, CPU, FS, "
     << (FeatureRows.empty() ? "None, " : Target + "FeatureKV, ")
     << (SchedModels.Processors.empty() ? "None, " : Target + "SubTypeKV, ") << NextLine
     << getSchedTableArgs();
  // Only the array names get a line of their own; the three zeros stay on the line of the
  // scheduling tables.
  if (SchedModels.hasItineraries())
    OS << NextLine;
  OS << getItineraryArgs() << ");\n}\n\n";
}

// Shared by the factory and the constructor, which must pass the tables in the same order. The
// text ends in a comma because the itinerary arguments follow in both.
std::string SubtargetEmitter::getSchedTableArgs() const {
  return Target + "ProcSchedKV, " + Target + "WriteProcResTable, " + Target +
         "WriteLatencyTable, " + Target + "ReadAdvanceTable, ";
}

// Yields three arguments in either case, so the calls around it have the same number with and
// without itineraries.
std::string SubtargetEmitter::getItineraryArgs() const {
  if (!SchedModels.hasItineraries())
    return "0, 0, 0";
  return Target + "Stages, " + Target + "OperandCycles, " + Target + "ForwardingPaths";
}

void SubtargetEmitter::emitParseFeatures(raw_ostream& OS) const {
  const GuardedSection Section(OS, "GET_SUBTARGETINFO_TARGET_DESC", Style);
  OS << fillIn(ParseFeaturesHead, {{"Target", Target}});
  // The generated code must set up the processor before it reads the feature bits. Without
  // features nothing would use `Bits`, so both lines are left out.
  if (!Features.empty())
    OS << R"(  InitMCProcessorInfo(CPU, FS);
  const FeatureBitset& Bits = getFeatureBits();
)";
  for (const Record* Feature : Features) {
    const StringRef Value = Feature->getValueAsString("Value");
    const StringRef Attribute = Feature->getValueAsString("Attribute");
    OS << "  if (Bits[" << Target << "::" << Feature->getName() << ']';
    // A value other than `true` or `false` may only raise the attribute. If features with values 3
    // and 1 are both set and the attribute starts at 0, it ends at 3 in either order, since 3 < 1
    // fails. A boolean is assigned without a comparison, so the later feature in `Features`
    // decides.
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

// The include has to stay outside the namespace, and the array declarations have to precede the
// constructor that names them.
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
  // The size is spelled out because the arrays are declared with `[]` in this section, so the
  // compiler cannot deduce it there. Two rows for a target `T` give `makeArrayRef(TFeatureKV, 2),
  // `, and none give `None, `.
  const auto TableArg = [&](const char* Name, size_t Size) {
    return Size ? "makeArrayRef(" + Target + Name + ", " + utostr(Size) + "), " : "None, ";
  };
  const StringRef NextLine = "\n                        ";
  OS << ClassName << "::" << ClassName << "(const Triple &TT, StringRef CPU, StringRef FS)\n"
     << "  : TargetSubtargetInfo(TT, CPU, FS, " << TableArg("FeatureKV", FeatureRows.size())
     << TableArg("SubTypeKV", SchedModels.Processors.size()) << NextLine << getSchedTableArgs()
     << NextLine << getItineraryArgs() << ") {}\n\n";
}

} // namespace

void EmitSubtarget(RecordKeeper& Records, raw_ostream& OS) {
  // The tables name scheduling classes after instructions only in strings and comments.
  const CodeGenTarget Target(Records, CodeGenTarget::InstructionNames::Quoted);
  // The name becomes a namespace and a part of class, function and array names, so it is checked
  // before any of them is written.
  checkCppIdentifier(Target.getName(), Target.getTargetRecord(), "target");
  checkFeatureNames(Target, Records);
  SubtargetEmitter(Records, Target).run(OS);
}

} // namespace vorn
