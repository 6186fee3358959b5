// The helpers that the backends share.

#include "EmitterSupport.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <cassert>

namespace vorn {

GuardedSection::GuardedSection(raw_ostream& OS, StringRef Macro, const SectionStyle& Style)
    : OS(OS),
      Closing(Style.Closing.empty() ? "#endif // " + Macro.str() + "\n\n" : Style.Closing.str()) {
  if (Style.EmptyLineBefore)
    OS << '\n';
  OS << "#ifdef " << Macro << "\n#undef " << Macro << '\n';
  if (Style.EmptyLineAfterOpening)
    OS << '\n';
}

GuardedSection::~GuardedSection() { OS << Closing; }

std::string fillIn(StringRef Fixed, std::initializer_list<Placeholder> Placeholders) {
  std::string Text;
  while (Fixed.contains('@')) {
    const auto [Before, FromName] = Fixed.split('@');
    const auto [Name, After] = FromName.split('@');
    const auto Found = std::ranges::find(Placeholders, Name, &Placeholder::Name);
    assert(Found != Placeholders.end() && "The text has a placeholder without a value");
    Text += Before;
    Text += Found->Text;
    Fixed = After;
  }
  Text += Fixed;
  return Text;
}

std::string toHexLiteral(uint64_t Value) { return "0x" + utohexstr(Value); }

void emitWrappedNumbers(ArrayRef<unsigned> Numbers, size_t PerLine, StringRef Suffix,
                        raw_ostream& OS) {
  for (size_t Index = 0; Index != Numbers.size(); ++Index)
    OS << (Index % PerLine == 0 ? "\n    " : "") << Numbers[Index] << Suffix << ", ";
}

unsigned NumberedTexts::getIndex(StringRef Text) {
  if (const auto Known = Indices.find(Text); Known != Indices.end())
    return Known->second;
  const unsigned Index = Texts.size();
  const std::string_view Kept = Storage.emplace_back(Text);
  Indices.try_emplace(Kept, Index);
  Texts.push_back(Kept);
  return Index;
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
      PrintFatalError(Owner, "empty feature name in AssemblerCondString");
    Tests.push_back({Feature, IsNegated});
    Condition = Rest;
  } while (!Condition.empty());
  return Tests;
}

} // namespace vorn
