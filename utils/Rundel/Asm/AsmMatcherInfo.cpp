// Builds the matcher's model: the features, then the matchables, then the classes they refer to.

#include "Asm/AsmMatcherInfo.h"

#include "Asm/MethodName.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/Debug.h"

#include <algorithm>

// Fills an AsmMatcherInfo from the records, with buildInfo running steps that depend on each
// other. Matchables are created first, one round per assembler variant, and collect the registers
// that assembly strings name; classes come next, and only then are operands bound to them. The
// objects live in deques, while the public vectors hold pointers, so sorting never moves an object
// that something else points to.
#define DEBUG_TYPE "asm-matcher-emitter"

namespace vorn {

// ParserClass reads AsmParser, which works because AsmParser is declared before it. A target X
// with the class name "AsmParser" gives "XAsmParser".
AsmMatcherInfo::AsmMatcherInfo(const RecordKeeper& Records, const CodeGenTarget& Target)
    : Records(Records),
      Target(Target),
      AsmParser(Target.getAsmParser()),
      ParserClass(Target.getName() + AsmParser->getValueAsString("AsmParserClassName")),
      OperandClass(Target.getName() + "Operand") {}

void AsmMatcherInfo::buildInfo(StringRef Prefix) {
  checkCppIdentifier(Target.getName(), Target.getTargetRecord(), "target");
  checkCppIdentifier(ParserClass, AsmParser, "parser class");
  if (const std::string& Cleanup = AsmParser->getValueAsString("AsmParserInstCleanup");
      !Cleanup.empty())
    checkMethodName(Cleanup, AsmParser, "AsmParserInstCleanup");
  collectFeatures();
  HasMnemonicFirst = AsmParser->getValueAsBit("HasMnemonicFirst");
  for (unsigned Index = 0, Count = Target.getAsmParserVariantCount(); Index != Count; ++Index) {
    // The reference is good only for this round, as the next emplace_back may move the vector's
    // elements.
    const AsmVariantInfo& Variant = Variants.emplace_back(Target.getAsmParserVariant(Index));
    checkVariantNumber(Variant);
    collectMatchables(Variant, Prefix);
  }

  // Waits until every variant is collected, because SingletonRegisters is complete only then.
  buildRegisterClasses();
  buildOperandClasses();
  bindMatchables();
  applyTokenAliases();
  // Has to follow applyTokenAliases, which may still create token classes; a class made later
  // would escape both this check and the sort.
  checkEnumNames();
  sortClasses();
  sortMatchables();
}

const SubtargetFeatureInfo* AsmMatcherInfo::getSubtargetFeature(const Record* Predicate) const {
  const auto Found = SubtargetFeatures.find(Predicate);
  return Found == SubtargetFeatures.end() ? nullptr : &Found->second;
}

void AsmMatcherInfo::collectFeatures() {
  constexpr size_t MaxFeatures = 64;
  NameScope Enumerators;
  // emitSubtargetFeatureFlags writes Feature_None itself, so a predicate with that enumerator must
  // be refused.
  Enumerators.reserve("Feature_None", "the enumerator of no features");
  for (const Record* Def : Records.getAllDerivedDefinitions("Predicate")) {
    if (!Def->getValueAsBit("AssemblerMatcherPredicate"))
      continue;
    if (Def->getName().empty())
      PrintFatalError(Def, "Predicate has no name!");
    // Each feature is one bit of a uint64_t. The test comes before the insertion, so indices run
    // from 0 to 63 and the 65th predicate is the first to fail.
    if (SubtargetFeatures.size() == MaxFeatures)
      PrintFatalError(Def, "too many assembler predicates (at most 64)");

    const SubtargetFeatureInfo Feature{Def, static_cast<unsigned>(SubtargetFeatures.size())};
    checkCppIdentifier(Feature.getEnumName(), Def, "feature enumerator");
    Enumerators.declare(Feature.getEnumName(), Def, "predicate '" + Def->getName() + "'");
    SubtargetFeatures.emplace(Def, Feature);
    DEBUG(errs() << Feature.getEnumName() << ' ' << Feature.Index << '\n'; Def->dump());
  }
}

/// The matcher selects a variant's table by its number, in one switch.
void AsmMatcherInfo::checkVariantNumber(const AsmVariantInfo& Variant) const {
  // The variant is already in the list, so the search always finds something: itself, or an
  // earlier one with its number. With the numbers 0, 1, 0 the third finds the first. The address
  // comparison needs a reference to the element itself, not to a copy.
  const auto Same =
      std::ranges::find(Variants, Variant.AsmVariantNo, &AsmVariantInfo::AsmVariantNo);
  if (&*Same == &Variant)
    return;
  if (Same->TheDef == Variant.TheDef)
    PrintFatalError(Variant.TheDef,
                    "assembler variant '" + Variant.TheDef->getName() + "' is listed twice");
  PrintFatalError(Variant.TheDef, "assembler variants '" + Same->TheDef->getName() + "' and '" +
                                      Variant.TheDef->getName() + "' both have the number " +
                                      Twine(Variant.AsmVariantNo));
}

void AsmMatcherInfo::collectMatchables(const AsmVariantInfo& Variant, StringRef Prefix) {
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum())
    if (Inst->TheDef->getName().starts_with(Prefix) && !Inst->isCodeGenOnly)
      addMatchable(MatchableInfo(*Inst), Variant);

  for (const Record* Def : Records.getAllDerivedDefinitions("InstAlias")) {
    // Built for each variant, even if the prefix then drops it, since the result instruction is
    // known only once the alias has been read.
    const CodeGenInstAlias& Alias = Aliases.emplace_back(Def, Variant.AsmVariantNo, Target);
    if (Alias.ResultInst->TheDef->getName().starts_with(Prefix))
      addMatchable(MatchableInfo(Alias), Variant);
  }
}

void AsmMatcherInfo::addMatchable(MatchableInfo Matchable, const AsmVariantInfo& Variant) {
  // Runs before validation, so a matchable that is then left out may still have added to
  // SingletonRegisters.
  Matchable.initialize(*this, SingletonRegisters, Variant);
  if (Matchable.validate(Variant.CommentDelimiter))
    Matchables.push_back(&MatchablePool.emplace_back(std::move(Matchable)));
}

void AsmMatcherInfo::bindMatchables() {
  // Copies are held back, because adding to Matchables inside the loop would invalidate its
  // iterators.
  std::vector<MatchableInfo*> TwoOperandAliases;
  for (MatchableInfo* Matchable : Matchables) {
    Matchable->bindOperands(*this);
    if (Matchable->isAlias())
      continue;
    const StringRef Constraint = Matchable->TheDef->getValueAsString("TwoOperandAliasConstraint");
    if (Constraint.empty())
      continue;
    // Copied after bindOperands, so the copy starts with bound operands. Growing a deque at its
    // end leaves references to its elements valid, including the one copied from.
    MatchableInfo& Copy = MatchablePool.emplace_back(*Matchable);
    Copy.makeTwoOperandAlias(Constraint);
    TwoOperandAliases.push_back(&Copy);
  }
  Matchables.insert(Matchables.end(), TwoOperandAliases.begin(), TwoOperandAliases.end());
}

void AsmMatcherInfo::sortMatchables() {
  // Stable, so matchables that compare equal keep the order of their creation and the output is
  // reproducible.
  std::ranges::stable_sort(Matchables,
                           [](const MatchableInfo* A, const MatchableInfo* B) { return *A < *B; });
}

} // namespace vorn
