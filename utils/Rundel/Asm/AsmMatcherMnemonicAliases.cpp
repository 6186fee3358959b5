// Writes the function that replaces one mnemonic by another before the tables are searched.

#include "Asm/AsmMatcherEmitter.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/StringMatcher.h"

#include <map>

namespace vorn {
namespace {

/// The features that the alias needs, as an operand of "&"; empty if it needs none.
std::string getAliasMask(const Record* Alias, const AsmMatcherInfo& Info) {
  std::vector<const SubtargetFeatureInfo*> Features;
  for (const Record* Predicate : Alias->getValueAsListOfDefs("Predicates")) {
    Features.push_back(Info.getSubtargetFeature(Predicate));
    if (!Features.back())
      PrintFatalError(Alias, "Predicate '" + Predicate->getName() +
                                 "' is not marked as an AssemblerPredicate!");
  }
  if (Features.empty())
    return "";
  return Features.size() == 1 ? getFeatureMask(Features) : "(" + getFeatureMask(Features) + ")";
}

std::string getAssignment(const Record* Alias) {
  return "Mnemonic = \"" + escapeForLiteral(Alias->getValueAsString("ToMnemonic")) + "\";\n";
}

/// The statements that choose among the aliases of `From`. One without conditions is tried last.
std::string getReplacementCode(StringRef From, ArrayRef<const Record*> Aliases,
                               const AsmMatcherInfo& Info) {
  std::string Code;
  const Record* Unconditional = nullptr;
  for (const Record* Alias : Aliases) {
    const std::string Mask = getAliasMask(Alias, Info);
    if (Mask.empty()) {
      if (Unconditional) {
        PrintError(Unconditional, "two MnemonicAliases with the same 'from' mnemonic!");
        PrintFatalError(Alias, "this is the other MnemonicAlias.");
      }
      Unconditional = Alias;
      continue;
    }
    if (Alias->getValueAsString("ToMnemonic") == From)
      PrintFatalError(Alias, "MnemonicAlias to the same string");
    Code += Code.empty() ? "" : "else ";
    Code += "if ((Features & " + Mask + ") == " + Mask + ")\n  " + getAssignment(Alias);
  }
  if (Unconditional)
    Code += (Code.empty() ? "" : "else\n  ") + getAssignment(Unconditional);
  return Code + "return;";
}

std::vector<StringMatcher::StringPair> getVariantCode(const AsmMatcherInfo& Info,
                                                      ArrayRef<Record*> Aliases,
                                                      StringRef VariantName) {
  std::map<StringRef, std::vector<const Record*>> BySource;
  for (const Record* Alias : Aliases)
    if (Alias->getValueAsString("AsmVariantName") == VariantName)
      BySource[Alias->getValueAsString("FromMnemonic")].push_back(Alias);

  std::vector<StringMatcher::StringPair> Matches;
  for (const auto& [From, Group] : BySource)
    Matches.emplace_back(From, getReplacementCode(From, Group, Info));
  return Matches;
}

} // namespace

MnemonicAliasCode getMnemonicAliasCode(const AsmMatcherInfo& Info) {
  const std::vector<Record*>& Aliases = Info.Records.getAllDerivedDefinitions("MnemonicAlias");
  MnemonicAliasCode Code;
  if (Aliases.empty())
    return Code;
  for (const AsmVariantInfo& Variant : Info.Variants)
    Code.push_back(getVariantCode(Info, Aliases, Variant.TheDef->getValueAsString("Name")));
  Code.push_back(getVariantCode(Info, Aliases, ""));
  return Code;
}

void emitMnemonicAliases(const AsmMatcherInfo& Info, const MnemonicAliasCode& Code,
                         raw_ostream& OS) {
  OS << "static void applyMnemonicAliases(StringRef &Mnemonic, uint64_t Features, "
        "unsigned VariantID) {\n"
        "  switch (VariantID) {\n";
  for (size_t Index = 0; Index != Info.Variants.size(); ++Index) {
    OS << "    case " << Info.Variants[Index].AsmVariantNo << ":\n";
    StringMatcher("Mnemonic", Code[Index], OS).Emit(2);
    OS << "    break;\n";
  }
  OS << "  }\n";
  StringMatcher("Mnemonic", Code.back(), OS).Emit(0);
  OS << "}\n\n";
}

} // namespace vorn
