// Pieces of generated text that several backends write alike.

#include "EmitterSupport.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

namespace vorn {

GuardedSection::GuardedSection(raw_ostream& OS, StringRef Macro) : OS(OS), Macro(Macro.str()) {
  OS << "#ifdef " << Macro << "\n#undef " << Macro << '\n';
}

GuardedSection::~GuardedSection() { OS << "#endif // " << Macro << "\n\n"; }

unsigned NumberedTexts::getIndex(StringRef Text) {
  const auto [Entry, IsNew] = Indices.emplace_second(Text, Texts.size());
  if (IsNew)
    Texts.push_back(Entry->first);
  return Entry->second;
}

const char* getMinimalTypeForRange(uint64_t Range) {
  if (Range <= UINT8_MAX)
    return "uint8_t";
  if (Range <= UINT16_MAX)
    return "uint16_t";
  return Range <= UINT32_MAX ? "uint32_t" : "uint64_t";
}

std::vector<FeatureTest> parseFeatureTests(StringRef Condition, const Record* Owner) {
  std::vector<FeatureTest> Tests;
  do {
    const auto [Item, Rest] = Condition.split(',');
    const bool IsNegated = Item.starts_with('!');
    const StringRef Feature = Item.substr(IsNegated);
    if (Feature.empty())
      PrintFatalError(Owner->getLoc(), "empty feature name in AssemblerCondString");
    Tests.push_back({Feature, IsNegated});
    Condition = Rest;
  } while (!Condition.empty());
  return Tests;
}

} // namespace vorn
