// Inferring from their patterns whether instructions load, store or have side effects, and checking
// every pattern against the outcome.

#include "Patterns/CodeGenDAGPatterns.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>

namespace vorn {
namespace {

using InstructionList = SmallVector<CodeGenInstruction*, 4>;

/// The effects of one source tree.
class InstAnalyzer {
public:
  InstAnalyzer(const CodeGenDAGPatterns& Database, const TreePatternNode* Tree)
      : Database(Database) {
    // The walk starts after the flags have been set to false, and they are final once the object
    // is constructed.
    AnalyzeNode(Tree);
  }

  bool hasSideEffects = false;
  bool mayStore = false;
  bool mayLoad = false;
  bool isBitcast = false;

private:
  void AnalyzeNode(const TreePatternNode* N);
  bool IsNodeBitcast(const TreePatternNode* Set) const;

  const CodeGenDAGPatterns& Database;
  bool isVariadic = false;
};

void InstAnalyzer::AnalyzeNode(const TreePatternNode* N) {
  // Children come first, so that at a `set` the flags already cover everything below it, which
  // `IsNodeBitcast` relies on.
  for (const TreePatternNode* Child : N->getChildren())
    AnalyzeNode(Child);
  if (N->isOperatorOf(Role::Set)) {
    // This is assigned, not accumulated, so the last `set` visited decides. A tree without a `set`
    // is never a bitcast.
    isBitcast = IsNodeBitcast(N);
    return;
  }
  // Of the leaves, only complex patterns have properties, and none calls an intrinsic.
  if (N->isLeaf() && !N->is(Role::ComplexPattern))
    return;

  mayStore |= N->NodeHasProperty(SDNPMayStore, Database);
  mayLoad |= N->NodeHasProperty(SDNPMayLoad, Database);
  hasSideEffects |= N->NodeHasProperty(SDNPSideEffect, Database);
  isVariadic |= !N->isLeaf() && N->NodeHasProperty(SDNPVariadic, Database);
  if (const CodeGenIntrinsic* Intrinsic = N->getIntrinsicInfo(Database)) {
    mayLoad |= (Intrinsic->ModRef & CodeGenIntrinsic::ReadsMem) != 0;
    mayStore |= (Intrinsic->ModRef & CodeGenIntrinsic::WritesMem) != 0;
    // Side effects need exactly `AnyMem`. An intrinsic with another value that both reads and
    // writes gets just the two flags above.
    hasSideEffects |= Intrinsic->ModRef == CodeGenIntrinsic::AnyMem;
  }
}

/// Whether the node sets one register to the bits of one leaf, and does nothing else.
bool InstAnalyzer::IsNodeBitcast(const TreePatternNode* Set) const {
  // The flags cover the whole walk so far, so an effect found under an earlier `set` also rules
  // out a bitcast here.
  if (hasSideEffects || mayLoad || mayStore || isVariadic || Set->getNumChildren() != 2 ||
      !Set->getChild(0)->getLeafRecord())
    return false;
  const TreePatternNode* Value = Set->getChild(1);
  // Setting X to a BITCAST of the leaf Y passes. If the operand is itself an operation, it fails
  // here, because the instruction then does more than copy bits.
  if (!Value->isOperatorOf(Role::SDNode) || Value->getNumChildren() != 1 ||
      !Value->getChild(0)->isLeaf())
    return false;
  const SDNodeInfo& Info = Database.getSDNodeInfo(Value->getOperator());
  return Info.getNumResults() == 1 && Info.getNumOperands() == 1 &&
         Info.getEnumName() == "ISD::BITCAST";
}

void getInstructionsInTree(const TreePatternNode* N, const CodeGenTarget& Target,
                           InstructionList& Instrs) {
  // The walk goes on below an instruction, since its operands may be instructions too. One that
  // occurs twice is listed twice, so such an output does not count as selecting an instruction
  // alone.
  if (N->isOperatorOf(Role::Instruction))
    Instrs.push_back(&Target.getInstruction(N->getOperator()));
  for (const TreePatternNode* Child : N->getChildren())
    getInstructionsInTree(Child, Target, Instrs);
}

InstructionList getEmittedInstructions(const PatternToMatch& Pattern, const CodeGenTarget& Target) {
  InstructionList Instrs;
  getInstructionsInTree(Pattern.getDstPattern(), Target, Instrs);
  return Instrs;
}

/// Adds the effects of a pattern to the instruction; true if they contradict a flag as written.
bool InferFromPattern(CodeGenInstruction& Inst, const InstAnalyzer& PatInfo, const Record* PatDef) {
  // If all three flags are written, the origin stays null, and `InferInstructionFlags` goes on to
  // check the instruction against every pattern that selects it alone, not just the first.
  if (Inst.hasSideEffectsUnset || Inst.mayStoreUnset || Inst.mayLoadUnset)
    Inst.FlagsInferredFrom = PatDef;

  // An instruction may claim side effects or a load that its pattern does not show, but no store.
  const unsigned ErrorsBefore = ErrorsPrinted;
  if (!Inst.hasSideEffectsUnset && !Inst.hasSideEffects && PatInfo.hasSideEffects)
    PrintError(PatDef, "Pattern doesn't match hasSideEffects = 0");
  // The store is compared both ways: a written mayStore = 1 fails if the pattern does not store,
  // while mayLoad = 1 passes without a load.
  if (!Inst.mayStoreUnset && Inst.mayStore != PatInfo.mayStore)
    PrintError(PatDef, "Pattern doesn't match mayStore = " + Twine(int{Inst.mayStore}));
  if (!Inst.mayLoadUnset && !Inst.mayLoad && PatInfo.mayLoad)
    PrintError(PatDef, "Pattern doesn't match mayLoad = 0");

  // Merging can turn flags on but never off. The marks for unset flags remain, so
  // `FlagsInferredFrom` is what shows later that a pattern has settled them.
  Inst.hasSideEffects |= PatInfo.hasSideEffects;
  Inst.mayStore |= PatInfo.mayStore;
  Inst.mayLoad |= PatInfo.mayLoad;
  Inst.isBitcast |= PatInfo.isBitcast;
  // Compares the error count with the one before the checks, so several contradictions in one
  // pattern are all printed before the caller learns of them.
  return ErrorsPrinted != ErrorsBefore;
}

void reportUnsetFlags(const CodeGenInstruction& Inst) {
  if (Inst.hasSideEffectsUnset)
    PrintError(Inst.TheDef, "Can't infer hasSideEffects from patterns");
  if (Inst.mayStoreUnset)
    PrintError(Inst.TheDef, "Can't infer mayStore from patterns");
  if (Inst.mayLoadUnset)
    PrintError(Inst.TheDef, "Can't infer mayLoad from patterns");
}

/// The effects of a pattern that none of its instructions admits to. Side effects cover a store,
/// and a store covers a load.
SmallVector<StringRef, 2> findMissingFlags(const InstAnalyzer& PatInfo,
                                           const InstructionList& Instrs) {
  // For an empty list this is true of every flag, so callers must leave out patterns that emit no
  // instruction.
  const auto Lacks = [&](bool CodeGenInstruction::*Flag) {
    return std::ranges::none_of(Instrs, Flag);
  };
  SmallVector<StringRef, 2> Messages;
  if (PatInfo.hasSideEffects && Lacks(&CodeGenInstruction::hasSideEffects))
    Messages.push_back("pattern has side effects, but hasSideEffects isn't set");
  if (!PatInfo.hasSideEffects && PatInfo.mayStore && Lacks(&CodeGenInstruction::mayStore))
    Messages.push_back("pattern may store, but mayStore isn't set");
  // Side effects do not silence this check, only a store does. A pattern with side effects and a
  // load but no store can therefore give two messages.
  if (!PatInfo.mayStore && PatInfo.mayLoad && Lacks(&CodeGenInstruction::mayLoad))
    Messages.push_back("pattern may load, but mayLoad isn't set");
  return Messages;
}

void reportMissingFlags(const Record* PatDef, ArrayRef<StringRef> Messages,
                        const InstructionList& Instrs) {
  for (const StringRef Message : Messages)
    PrintError(PatDef,
               Message + " on the " + (Instrs.size() == 1 ? "instruction" : "output instructions"));
  for (const CodeGenInstruction* Inst : Instrs) {
    // The messages above already point at `PatDef`, so an instruction that is its own pattern's
    // record is not named again. The origin of its flags is added only if it is a third record.
    if (Inst->TheDef != PatDef)
      PrintError(Inst->TheDef, "defined here");
    const Record* Origin = Inst->FlagsInferredFrom;
    if (Origin && Origin != Inst->TheDef && Origin != PatDef)
      PrintError(Origin, "inferred from pattern");
  }
}

} // namespace

// Flags come from an instruction's own pattern first, then from the first pattern that selects it
// alone, and last from the target's policy on guessing. Each stage passes over what an earlier one
// has settled.
void CodeGenDAGPatterns::InferInstructionFlags() {
  bool HasConflicts = false;
  std::vector<CodeGenInstruction*> WithoutPattern;
  for (const CodeGenInstruction* Listed : Target.getInstrsByEnum()) {
    // The list gives const instructions, so the one to change is fetched through its record.
    CodeGenInstruction& Inst = Target.getInstruction(Listed->TheDef);
    if (const TreePattern* Pattern = getInstruction(Inst.TheDef).getPattern())
      HasConflicts |= InferFromPattern(Inst, {*this, Pattern->getTree(0)}, Inst.TheDef);
    else
      WithoutPattern.push_back(&Inst);
  }

  // The first pattern that selects an instruction alone speaks for it; the others are verified.
  for (const PatternToMatch& Pattern : PatternsToMatch) {
    const InstructionList Instrs = getEmittedInstructions(Pattern, Target);
    // With several instructions in the output, nothing tells which of them has the effect, so such
    // patterns are left to `VerifyInstructionFlags`.
    if (Instrs.size() == 1 && !Instrs.front()->FlagsInferredFrom)
      HasConflicts |= InferFromPattern(*Instrs.front(), {*this, Pattern.getSrcPattern()},
                                       Pattern.getSrcRecord());
  }
  // Stops only after both loops, so that one run reports the conflicts of all instructions.
  if (HasConflicts)
    PrintFatalError("pattern conflicts");

  const bool Guess = Target.guessInstructionProperties();
  for (CodeGenInstruction* Inst : WithoutPattern) {
    // The second loop may have found a pattern for it since it was put on this list.
    if (Inst->FlagsInferredFrom)
      continue;
    // Guessing assumes side effects where the flag was not written. A written hasSideEffects = 0
    // stays, and the load and store flags are not touched.
    if (Guess)
      Inst->hasSideEffects |= Inst->hasSideEffectsUnset;
    else
      reportUnsetFlags(*Inst);
  }
}

void CodeGenDAGPatterns::VerifyInstructionFlags() const {
  bool HasErrors = false;
  for (const PatternToMatch& Pattern : PatternsToMatch) {
    const InstructionList Instrs = getEmittedInstructions(Pattern, Target);
    if (Instrs.empty())
      continue;
    // Analyzes the source again and compares it with the final flags. It is enough if one of the
    // emitted instructions admits to an effect.
    const auto Messages = findMissingFlags({*this, Pattern.getSrcPattern()}, Instrs);
    if (Messages.empty())
      continue;
    reportMissingFlags(Pattern.getSrcRecord(), Messages, Instrs);
    HasErrors = true;
  }
  // Every faulty pattern has been reported by now, and construction ends here instead of leaving a
  // database with contradictory flags.
  if (HasErrors)
    PrintFatalError("Errors in DAG patterns");
}

} // namespace vorn
