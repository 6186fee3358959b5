// How a matchable is read from its record, which ones are refused, and their order.

#include "Asm/MatchableInfo.h"

#include "Asm/AsmMatcherInfo.h"
#include "Target/CodeGenRegisters.h"
#include "vorn/ADT/SmallSet.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Debug.h"

#define DEBUG_TYPE "asm-matcher-emitter"

namespace vorn {
namespace {

/// The register that a token names, or null. Case is ignored only where registers have no prefix.
const Record* findSingletonRegister(AsmStringToken Token, const CodeGenTarget& Target,
                                    StringRef Prefix) {
  if (!Token.IsIsolated || !Token.Text.starts_with(Prefix))
    return nullptr;
  const CodeGenRegister* Reg = Prefix.empty()
                                   ? Target.getRegisterByName(Token.Text.lower())
                                   : Target.getRegisterByName(Token.Text.substr(Prefix.size()));
  return Reg ? Reg->TheDef : nullptr;
}

bool hasDeprecation(const Record* Def) {
  const RecordVal* Field = Def->getValue("DeprecatedFeatureMask");
  if (!Field)
    Field = Def->getValue("ComplexDeprecationPredicate");
  return Field && !Field->getValue()->getAsUnquotedString().empty();
}

} // namespace

std::string SubtargetFeatureInfo::getEnumName() const { return "Feature_" + TheDef->getName(); }

MatchableInfo::MatchableInfo(const CodeGenInstruction& Inst)
    : TheDef(Inst.TheDef), AsmString(Inst.AsmString), ResultInst(&Inst) {}

MatchableInfo::MatchableInfo(const CodeGenInstAlias& Alias)
    : TheDef(Alias.TheDef),
      AsmString(Alias.AsmString),
      UseInstAsmMatchConverter(TheDef->getValueAsBit("UseInstAsmMatchConverter")),
      ResultInst(Alias.ResultInst),
      Alias(&Alias) {}

void MatchableInfo::initialize(const AsmMatcherInfo& Info,
                               SetVector<const Record*>& SingletonRegisters,
                               const AsmVariantInfo& Variant) {
  AsmVariantID = Variant.AsmVariantNo;
  AsmString = CodeGenInstruction::FlattenAsmStringVariants(AsmString, AsmVariantID, TheDef);

  auto Tokens = tokenizeAsmString(AsmString, Variant, TheDef);
  if (Tokens.empty())
    fail("Instruction '" + TheDef->getName() + "' has no tokens");
  if (!Tokens.front().Text.starts_with('$'))
    Mnemonic = Tokens.front().Text;
  else if (Info.HasMnemonicFirst)
    fail("Invalid instruction mnemonic '" + Tokens.front().Text + "'!");
  if (Info.HasMnemonicFirst)
    Tokens.erase(Tokens.begin());

  collectRequiredFeatures(Info);

  AsmOperands.reserve(Tokens.size());
  for (const AsmStringToken& Token : Tokens) {
    const Record* Reg = findSingletonRegister(Token, Info.Target, Variant.RegisterPrefix);
    AsmOperands.push_back({.Token = Token.Text.str(), .SingletonReg = Reg});
    if (Reg)
      SingletonRegisters.insert(Reg);
  }
  HasDeprecation = hasDeprecation(TheDef);
}

void MatchableInfo::collectRequiredFeatures(const AsmMatcherInfo& Info) {
  for (const Record* Predicate : TheDef->getValueAsListOfDefs("Predicates")) {
    if (const SubtargetFeatureInfo* Feature = Info.getSubtargetFeature(Predicate))
      RequiredFeatures.push_back(Feature);
    else if (!Predicate->isSubClassOf("Predicate"))
      fail("'" + Predicate->getName() + "' is listed in Predicates but is not a Predicate");
  }
}

bool MatchableInfo::validate(StringRef CommentDelimiter) const {
  const StringRef Text = AsmString;
  if (Text.contains('\n'))
    fail("multiline instruction is not valid for the asmparser, mark it isCodeGenOnly");
  if (!CommentDelimiter.empty() && Text.contains(CommentDelimiter))
    fail("asmstring for instruction has comment character in it, mark it isCodeGenOnly");

  SmallSet<StringRef, 8> References;
  for (const AsmOperand& Op : AsmOperands) {
    const StringRef Token = Op.Token;
    if (!Token.starts_with('$'))
      continue;
    if (Token.contains(':'))
      fail("matchable with operand modifier '" + Token +
           "' not supported by asm matcher.  Mark isCodeGenOnly!");
    if (References.count(Token)) {
      // The tables cannot demand that two operands of a statement be equal.
      if (isAlias())
        fail("ERROR: matchable with tied operand '" + Token + "' can never be matched!");
      DEBUG(errs() << "warning: '" << TheDef->getName()
                   << "': ignoring instruction with tied operand '" << Token << "'\n");
      return false;
    }
    References.insert(Token);
  }
  return true;
}

std::strong_ordering MatchableInfo::compareSyntax(const MatchableInfo& Other) const {
  if (const auto Order = Mnemonic <=> Other.Mnemonic; Order != 0)
    return Order;
  if (const auto Order = AsmOperands.size() <=> Other.AsmOperands.size(); Order != 0)
    return Order;
  for (size_t Index = 0; Index != AsmOperands.size(); ++Index) {
    const ClassInfo* Own = AsmOperands[Index].Class;
    if (const auto Order = Own->Position <=> Other.AsmOperands[Index].Class->Position; Order != 0)
      return Order;
  }
  return std::strong_ordering::equal;
}

bool MatchableInfo::operator<(const MatchableInfo& Other) const {
  const auto Order = compareSyntax(Other);
  return Order != 0 ? Order < 0 : RequiredFeatures.size() > Other.RequiredFeatures.size();
}

bool MatchableInfo::couldMatchAmbiguouslyWith(const MatchableInfo& Other) const {
  if (Mnemonic != Other.Mnemonic || AsmOperands.size() != Other.AsmOperands.size())
    return false;
  bool OwnIsFirst = false;
  bool OtherIsFirst = false;
  for (size_t Index = 0; Index != AsmOperands.size(); ++Index) {
    const ClassInfo& Own = *AsmOperands[Index].Class;
    const ClassInfo& Theirs = *Other.AsmOperands[Index].Class;
    if (&Own == &Theirs)
      continue;
    // Two tokens, or classes of different kinds, tell the statements apart.
    if (Own.Kind != Theirs.Kind || Own.isToken())
      return false;
    (Own.Position < Theirs.Position ? OwnIsFirst : OtherIsFirst) = true;
  }
  return OwnIsFirst == OtherIsFirst;
}

void MatchableInfo::fail(const Twine& Message) const { PrintFatalError(TheDef, Message); }

void MatchableInfo::dump() const {
  errs() << TheDef->getName() << " -- flattened:\"" << AsmString << "\"\n";
  for (size_t Index = 0; Index != AsmOperands.size(); ++Index)
    errs() << "  op[" << Index << "] = " << AsmOperands[Index].Class->ClassName << " - \""
           << AsmOperands[Index].Token << "\"\n";
}

} // namespace vorn
