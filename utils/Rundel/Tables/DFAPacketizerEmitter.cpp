// -gen-dfa-packetizer: reads the units that each itinerary needs, and writes the automaton over
// them as two tables.

#include "Backends.h"

#include "EmitterSupport.h"
#include "Tables/PacketizerAutomaton.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/Debug.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>
#include <vector>

// Turns the functional units named by itinerary records into bit masks, and these into an
// automaton that is printed as C++ tables. Each unit first gets a bit from its place in an FU
// list; the combo pass and the class pass then read those bits from one shared map, so the three
// passes must run in that order. Every itinerary entry that needs units yields a list of stage
// masks, and buildDFA works from these lists and the combo masks. The writers print the
// transitions, then the row at which each state begins, which the first table's writer hands to
// the second's. Errors found while collecting stop the run before anything is written to the
// output.
#define DEBUG_TYPE "dfa-emitter"

namespace vorn {
namespace {

constexpr StringRef Banner = "Target DFA Packetizer Tables";

// Returns the debug stream after the rule, so that a caller can go on with its own text in the
// same expression.
raw_ostream& dumpHeading() {
  constexpr size_t RuleLength = 77;
  return dbgs() << std::string(RuleLength, '-') << '\n';
}

std::string describeUnit(const Record* Unit, unsigned Mask) {
  return Unit->getName() + ':' + toHexLiteral(Mask);
}

void dumpStage(size_t Idx, ArrayRef<Record*> Units, unsigned Mask) {
  // The bits are lined up by an estimate of the column that takes every number to have one digit.
  constexpr size_t UnitsColumn = 26, BitsColumn = 64, TabWidth = 8;
  dbgs() << "        stage:" << Idx << " [" << Units.size() << " units]:";
  // Each unit adds its name and three characters, and each tab then counts as eight columns until
  // the estimate passes 64. A single unit with a four-letter name gives 26 + 7 = 33, so four tabs
  // follow (33, 41, 49, 57).
  size_t Column = UnitsColumn;
  for (size_t UnitIdx = 0; UnitIdx != Units.size(); ++UnitIdx) {
    dbgs() << ' ' << UnitIdx << ':' << Units[UnitIdx]->getName();
    Column += Units[UnitIdx]->getName().size() + StringRef(" 0:").size();
  }
  for (; Column <= BitsColumn; Column += TabWidth)
    dbgs() << '\t';
  dbgs() << " (bits: " << toHexLiteral(Mask) << ")\n";
}

/// A list with at most one entry for each bit of a mask.
std::vector<Record*> getResourceList(const Record* Def, StringRef Field) {
  std::vector<Record*> List = Def->getValueAsListOfDefs(Field);
  // In an FU list the position of an entry becomes its bit, so this check must come before the
  // shift in collectAllFuncUnits. For a CFD list only the length is limited, as positions there
  // are not used.
  if (List.size() > DFA_MAX_RESOURCES)
    PrintFatalError(Def, "'" + Def->getName() + "' has more than " + Twine(DFA_MAX_RESOURCES) +
                             " entries in " + Field + ", too many for the packetizer");
  return List;
}

/// Turns the itineraries into masks of units, and the automaton over these into tables.
class DFAPacketizerEmitter {
public:
  DFAPacketizerEmitter(const RecordKeeper& Records, std::string Target)
      : Records(Records), Target(std::move(Target)) {}

  void run(raw_ostream& OS);

private:
  void collectAllFuncUnits(ArrayRef<Record*> Itineraries);
  void collectAllComboFuncs();
  void collectOneComboFunc(const Record* Combo);
  void collectAllInsnClasses(const Record* Itinerary);
  void collectOneInsnClass(const Record* ItinData);
  unsigned getStageMask(const Record* Stage, ArrayRef<Record*> Units) const;

  void writeTableAndAPI(const DFA& Automaton, raw_ostream& OS) const;
  void emitSummary(size_t NumStates, raw_ostream& OS) const;
  std::vector<size_t> emitInputTable(const DFA& Automaton, raw_ostream& OS) const;
  void emitEntryTable(ArrayRef<size_t> FirstRows, raw_ostream& OS) const;
  void emitFactory(raw_ostream& OS) const;

  // Held by reference, so the records must outlive the emitter.
  const RecordKeeper& Records;
  const std::string Target;
  /// One map serves all itineraries: a unit that several list has its place in the last of them.
  DenseMap<const Record*, unsigned> UnitMasks;
  // Indexed by the bit number of the combo unit. An entry that is set holds that bit along with
  // the bits of the members.
  ComboMasks Combos = {};
  /// One for each itinerary entry that needs a unit.
  std::vector<InsnClass> InsnClasses;

  // For the summary in the output.
  size_t NumItinEntries = 0;
  // The longest FU list, whereas NumCombos is a sum over all the sets.
  size_t MaxResources = 0;
  size_t NumCombos = 0;
  // Counts stages without units too, so it can exceed the length of the longest class.
  size_t MaxStages = 0;
};

void DFAPacketizerEmitter::run(raw_ostream& OS) {
  // A copy, because entries are erased from it below.
  std::vector<Record*> Itineraries = Records.getAllDerivedDefinitions("ProcessorItineraries");
  collectAllFuncUnits(Itineraries);
  collectAllComboFuncs();

  // This comes after the units are collected, so units listed by NoItineraries keep their masks
  // while its entries make no classes.
  std::erase_if(Itineraries, [](const Record* Def) { return Def->getName() == "NoItineraries"; });
  // Itineraries without a single class leave the file with nothing but its banner.
  if (!Itineraries.empty() && Records.getAllDerivedDefinitions("InstrItinClass").empty())
    return emitSourceFileHeader(Banner, OS);
  for (const Record* Itinerary : Itineraries)
    collectAllInsnClasses(Itinerary);

  // If no itinerary is left, the list of classes is empty here, and the tables are still written
  // from the automaton that results.
  const DFA Automaton = buildDFA(InsnClasses, Combos);
  emitSourceFileHeader(Banner, OS);
  writeTableAndAPI(Automaton, OS);
}

void DFAPacketizerEmitter::collectAllFuncUnits(ArrayRef<Record*> Itineraries) {
  DEBUG(dumpHeading() << "collectAllFuncUnits (" << Itineraries.size() << " itineraries)\n");
  for (size_t Idx = 0; Idx != Itineraries.size(); ++Idx) {
    const std::vector<Record*> Units = getResourceList(Itineraries[Idx], "FU");
    MaxResources = std::max(MaxResources, Units.size());
    DEBUG(dbgs() << "    FU:" << Idx << " (" << Units.size() << " FUs) "
                 << Itineraries[Idx]->getName());
    for (size_t Bit = 0; Bit != Units.size(); ++Bit) {
      // A list of three units gives them the masks 1, 2 and 4. Numbering starts afresh for each
      // itinerary, so units from different lists can have the same mask.
      UnitMasks[Units[Bit]] = 1u << Bit;
      DEBUG(dbgs() << ' ' << describeUnit(Units[Bit], 1u << Bit));
    }
    DEBUG(dbgs() << '\n');
  }
}

void DFAPacketizerEmitter::collectAllComboFuncs() {
  const std::vector<Record*> Sets = Records.getAllDerivedDefinitions("ComboFuncUnits");
  DEBUG(dumpHeading() << "collectAllComboFuncs (" << Sets.size() << " sets)\n");
  for (size_t Idx = 0; Idx != Sets.size(); ++Idx) {
    const std::vector<Record*> Entries = getResourceList(Sets[Idx], "CFD");
    // Counts every entry, even one whose combo unit has no bit and so leaves nothing in Combos.
    NumCombos += Entries.size();
    DEBUG(dbgs() << "    CFD:" << Idx << " (" << Entries.size() << " combo FUs) "
                 << Sets[Idx]->getName() << '\n');
    for (const Record* Combo : Entries)
      collectOneComboFunc(Combo);
  }
}

/// A unit that no itinerary lists becomes known here, with the mask 0.
void DFAPacketizerEmitter::collectOneComboFunc(const Record* Combo) {
  const Record* ComboUnit = Combo->getValueAsDef("TheComboFunc");
  const std::vector<Record*> Members = Combo->getValueAsListOfDefs("FuncList");
  // Copied out of the map, since looking up the members below may insert entries and move the
  // stored values.
  const unsigned ComboBit = UnitMasks[ComboUnit];
  DEBUG(dbgs() << "      combo: " << describeUnit(ComboUnit, ComboBit) << '\n');

  // A combo unit with mask 4 and members with masks 1 and 2 gives 7, stored at index 2. If two
  // entries name the same combo unit, the later one replaces the earlier.
  unsigned Mask = ComboBit;
  for (const Record* Member : Members) {
    Mask |= UnitMasks[Member];
    DEBUG(dbgs() << "        " << describeUnit(Member, UnitMasks[Member]) << '\n');
  }
  // For 0, countr_zero returns the width of the type, which is no bit number, so a combo unit
  // without a bit is passed over.
  if (ComboBit != 0)
    Combos[std::countr_zero(ComboBit)] = Mask;
  DEBUG(dbgs() << "          => combo bits: " << describeUnit(ComboUnit, ComboBit) << " = "
               << toHexLiteral(Mask) << '\n');
}

void DFAPacketizerEmitter::collectAllInsnClasses(const Record* Itinerary) {
  const std::vector<Record*> Entries = Itinerary->getValueAsListOfDefs("IID");
  // Taken before any entry is dropped, so the summary also counts entries that need no unit.
  NumItinEntries += Entries.size();
  DEBUG(dumpHeading() << "collectAllInsnClasses " << Itinerary->getName() << " (" << Entries.size()
                      << " classes)\n");
  for (const Record* ItinData : Entries)
    collectOneInsnClass(ItinData);
}

void DFAPacketizerEmitter::collectOneInsnClass(const Record* ItinData) {
  const std::vector<Record*> Stages = ItinData->getValueAsListOfDefs("Stages");
  MaxStages = std::max(MaxStages, Stages.size());
  DEBUG(const Record* ItinClass = ItinData->getValueAsDef("TheClass");
        dbgs() << "    " << ItinClass->getName() << '\n');

  InsnClass Class;
  for (size_t Idx = 0; Idx != Stages.size(); ++Idx) {
    const std::vector<Record*> Units = Stages[Idx]->getValueAsListOfDefs("Units");
    const unsigned Mask = getStageMask(Stages[Idx], Units);
    DEBUG(dumpStage(Idx, Units, Mask));
    // A stage without a unit bit adds no term, so positions in the class can differ from stage
    // numbers: masks 1, 0, 4 become the class 1, 4.
    if (Mask != 0)
      Class.push_back(Mask);
  }
  // The limit applies to the terms that are left, not to all stages of the entry.
  if (Class.size() > DFA_MAX_RESTERMS)
    PrintFatalError(ItinData, "Itinerary data '" + ItinData->getName() + "' has more than " +
                                  Twine(DFA_MAX_RESTERMS) +
                                  " stages with units, too many for the packetizer");
  DEBUG(dbgs() << "        " << describeInsnClass(Class) << '\n');
  if (!Class.empty())
    InsnClasses.push_back(std::move(Class));
}

unsigned DFAPacketizerEmitter::getStageMask(const Record* Stage, ArrayRef<Record*> Units) const {
  unsigned Mask = 0;
  for (const Record* Unit : Units) {
    // Presence is tested apart from the value because lookup gives 0 for an absent key, just as it
    // does for a unit known with the mask 0. Only the absent one is an error.
    if (!UnitMasks.count(Unit))
      PrintFatalError(Stage, "Stage '" + Stage->getName() + "' needs the unit '" + Unit->getName() +
                                 "', which is in no FU list");
    Mask |= UnitMasks.lookup(Unit);
  }
  return Mask;
}

void DFAPacketizerEmitter::writeTableAndAPI(const DFA& Automaton, raw_ostream& OS) const {
  DEBUG(dumpHeading() << "writeTableAndAPI\nTotal states: " << Automaton.size() << '\n');
  OS << "namespace vorn {\n";
  emitSummary(Automaton.size(), OS);
  // The input table has to be written first, since the row numbers for the entry table are worked
  // out along the way.
  const std::vector<size_t> FirstRows = emitInputTable(Automaton, OS);
  emitEntryTable(FirstRows, OS);
  // The namespace is closed here because the factory text begins with an #include, which must
  // stand outside it. That text opens the namespace again.
  OS << "} // namespace\n\n";
  emitFactory(OS);
}

void DFAPacketizerEmitter::emitSummary(size_t NumStates, raw_ostream& OS) const {
  OS << "\n// Input format:\n"
     << "#define DFA_MAX_RESTERMS        " << DFA_MAX_RESTERMS
     << "\t// maximum AND'ed resource terms\n"
     << "#define DFA_MAX_RESOURCES       " << DFA_MAX_RESOURCES
     << "\t// maximum resource bits in one term\n"
     << "\n// " << Target << "DFAStateInputTable[][2] = pairs of <Input, NextState> for all valid\n"
     << "//                           transitions.\n"
     << "// " << NumStates << "\tstates\n"
     << "// " << NumItinEntries << "\tinstruction classes\n"
     << "// " << MaxResources << "\tresources max\n"
     << "// " << NumCombos << "\tcombo resources\n"
     << "// " << MaxStages << "\tstages max\n";
}

/// Returns the first row of each state, and the row that ends the table.
std::vector<size_t> DFAPacketizerEmitter::emitInputTable(const DFA& Automaton,
                                                         raw_ostream& OS) const {
  const StringRef Sentinel = "{-1, -1}";
  OS << "const int64_t " << Target << "DFAStateInputTable[][2] = {\n";
  // Holds one more element than there are states. States with 3, 0 and 2 transitions take 3, 1 and
  // 2 rows, giving 0, 3, 4, 6, where 6 is the row of the closing sentinel.
  std::vector<size_t> FirstRows = {0};
  for (size_t State = 0; State != Automaton.size(); ++State) {
    // An input with the top bit set does not fit int64_t, and a braced initializer rejects that
    // narrowing, so such a value is written with a cast.
    for (const auto [Input, NextState] : Automaton[State])
      OS << (std::in_range<int64_t>(Input) ? "{" : "{(int64_t)") << toHexLiteral(Input) << ", "
         << NextState << "},\t";
    // A state without transitions still gets a row, so no two states begin at the same index.
    if (Automaton[State].empty())
      OS << Sentinel << ",\t";

    const size_t First = FirstRows.back();
    const size_t NumRows = std::max<size_t>(Automaton[State].size(), 1);
    OS << " // state " << State << ": " << First;
    if (NumRows > 1)
      OS << '-' << First + NumRows - 1;
    OS << '\n';
    FirstRows.push_back(First + NumRows);
  }
  OS << Sentinel << "\t // state " << Automaton.size() << ": " << FirstRows.back() << "\n};\n\n";
  return FirstRows;
}

void DFAPacketizerEmitter::emitEntryTable(ArrayRef<size_t> FirstRows, raw_ostream& OS) const {
  constexpr size_t StatesPerLine = 10;
  // The last element is the end of the table and not a state. It is printed as well, so the rows
  // of state i run from entry i up to entry i + 1, even for the last state.
  const size_t NumStates = FirstRows.size() - 1;
  constexpr StringRef Head =
      R"(// @Target@DFAStateEntryTable[i] = Index of the first entry in DFAStateInputTable for
//                         the ith state.
// @NumStates@ states
const unsigned int @Target@DFAStateEntryTable[] = {
)";
  OS << fillIn(Head, {{"Target", Target}, {"NumStates", NumStates}});
  // With 25 states the lines cover 0 to 9, 10 to 19 and 20 to 25. With 20 states the second line
  // runs from 10 to 20, taking the end entry as its eleventh.
  for (size_t First = 0; First < NumStates; First += StatesPerLine) {
    // The end of the table never has a line to itself.
    const size_t Last = First + StatesPerLine < NumStates ? First + StatesPerLine - 1 : NumStates;
    for (size_t State = First; State <= Last; ++State)
      OS << FirstRows[State] << ", ";
    OS << "   // states " << First << ':' << Last << '\n';
  }
  OS << "};\n";
}

void DFAPacketizerEmitter::emitFactory(raw_ostream& OS) const {
  // The table names here must match those printed by emitInputTable and emitEntryTable. The text
  // leaves its namespace open, and the closing brace is added after it.
  constexpr StringRef Factory = R"(#include "vorn/CodeGen/DFAPacketizer.h"
namespace vorn {
DFAPacketizer *@Target@GenSubtargetInfo::createDFAPacketizer(const InstrItineraryData *IID) const {
   return new DFAPacketizer(IID, @Target@DFAStateInputTable, @Target@DFAStateEntryTable);
}

)";
  OS << fillIn(Factory, {{"Target", Target}}) << "} // End vorn namespace \n";
}

} // namespace

void EmitDFAPacketizer(RecordKeeper& Records, raw_ostream& OS) {
  const CodeGenTarget Target(Records);
  // The target name becomes part of identifiers in the output, so it is checked before anything is
  // written.
  checkCppIdentifier(Target.getName(), Target.getTargetRecord(), "target");
  DFAPacketizerEmitter(Records, Target.getName()).run(OS);
}

} // namespace vorn
