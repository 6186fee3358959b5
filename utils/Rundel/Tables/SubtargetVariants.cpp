// A switch over the variant classes, which tests the predicates of each one's transitions in turn.

#include "Tables/SubtargetVariants.h"

#include "Target/CodeGenSchedule.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <set>

namespace vorn {
namespace {

/// Writes a block with the transitions of a class that apply on one processor, or on all.
void emitTransitions(const CodeGenSchedModels& SchedModels, const CodeGenSchedClass& SC,
                     unsigned ProcIdx, raw_ostream& OS) {
  OS << "    ";
  if (ProcIdx != AllProcessors)
    OS << "if (SchedModel->getProcessorID() == " << ProcIdx << ") ";
  OS << "{ // " << SchedModels.ProcModels[ProcIdx].ModelName << '\n';
  for (const CodeGenSchedTransition& Transition : SC.Transitions) {
    if (!std::ranges::binary_search(Transition.ProcIndices, ProcIdx))
      continue;
    OS << "      if (";
    ListSeparator And("\n          && ");
    for (const Record* Predicate : Transition.Predicates)
      OS << And << '(' << Predicate->getValueAsString("Predicate") << ')';
    OS << ")\n        return " << Transition.ToClass << "; // "
       << escapeForComment(SchedModels.getSchedClass(Transition.ToClass).Name) << '\n';
  }
  OS << "    }\n";
}

void emitVariantCase(const CodeGenSchedModels& SchedModels, const CodeGenSchedClass& SC,
                     raw_ostream& OS) {
  std::set<unsigned> ProcIndices;
  for (const CodeGenSchedTransition& Transition : SC.Transitions)
    ProcIndices.insert(Transition.ProcIndices.begin(), Transition.ProcIndices.end());
  // The block for all processors has no guard, so it must come last.
  const bool HasGenericBlock = ProcIndices.erase(AllProcessors);

  OS << "  case " << SC.Index << ": // " << escapeForComment(SC.Name) << '\n';
  for (const unsigned ProcIdx : ProcIndices)
    emitTransitions(SchedModels, SC, ProcIdx, OS);
  if (HasGenericBlock)
    emitTransitions(SchedModels, SC, AllProcessors, OS);
  if (SC.isInferred())
    OS << "    return " << SC.Index << ";\n";
  OS << "    break;\n";
}

} // namespace

void emitResolveSchedClass(const RecordKeeper& Records, const CodeGenSchedModels& SchedModels,
                           StringRef ClassName, raw_ostream& OS) {
  OS << "unsigned " << ClassName << R"(
::resolveSchedClass(unsigned SchedClass, const MachineInstr *MI, const TargetSchedModel *SchedModel) const {
)";
  for (const Record* Prolog : getSortedDefs(Records, "PredicateProlog"))
    OS << Prolog->getValueAsString("Code") << '\n';

  if (std::ranges::any_of(SchedModels.SchedClasses, &CodeGenSchedClass::isVariant)) {
    OS << "  switch (SchedClass) {\n";
    for (const CodeGenSchedClass& SC : SchedModels.SchedClasses)
      if (SC.isVariant())
        emitVariantCase(SchedModels, SC, OS);
    OS << "  };\n";
  }
  OS << "  report_fatal_error(\"Expected a variant SchedClass\");\n"
     << "} // " << ClassName << "::resolveSchedClass\n";
}

} // namespace vorn
