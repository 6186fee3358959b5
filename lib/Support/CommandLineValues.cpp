// Parsing option values, and the lines that each kind of option has in the help and in the listing
// of values.

#include "vorn/Support/CommandLineValues.h"

#include "vorn/Support/raw_ostream.h"

#include <cassert>
#include <tuple>

namespace vorn::cl {
namespace {

constexpr StringRef OptionPrefix = "  -";
constexpr StringRef LiteralPrefix = "    -";
constexpr StringRef HelpSeparator = " - ";

/// The column at which the help text could start after a line that begins with the two texts.
size_t widthOf(StringRef Prefix, StringRef Text) {
  return Prefix.size() + Text.size() + HelpSeparator.size();
}

/// Finishes a line of the given width, so that each line of `Help` starts in column `Indent`.
void printHelpStr(raw_ostream& OS, StringRef Help, size_t Indent, size_t FirstLineIndentedBy) {
  auto [Line, Rest] = Help.split('\n');
  OS.indent(Indent - FirstLineIndentedBy) << HelpSeparator << Line << '\n';
  while (!Rest.empty()) {
    std::tie(Line, Rest) = Rest.split('\n');
    OS.indent(Indent) << Line << '\n';
  }
}

void printHelpLine(raw_ostream& OS, StringRef Prefix, StringRef Text, StringRef Help,
                   size_t GlobalWidth) {
  OS << Prefix << Text;
  printHelpStr(OS, Help, GlobalWidth, widthOf(Prefix, Text));
}

void printPadded(raw_ostream& OS, StringRef Text, size_t Width) {
  OS << Text;
  OS.indent(Width - std::min(Width, Text.size()));
}

void printOptionName(raw_ostream& OS, const Option& Owner, size_t GlobalWidth) {
  OS << OptionPrefix;
  printPadded(OS, Owner.getName(), GlobalWidth);
}

void printValueAndDefault(raw_ostream& OS, const Option& Owner, StringRef Value, StringRef Default,
                          size_t GlobalWidth) {
  constexpr size_t ValueWidth = 8;
  printOptionName(OS, Owner, GlobalWidth);
  OS << "= ";
  printPadded(OS, Value, ValueWidth);
  OS << " (default: " << Default << ")\n";
}

template <class T>
void printScalarDiff(raw_ostream& OS, const Option& Owner, const T& Value,
                     const OptionValue<T>& Default, size_t GlobalWidth) {
  const auto ToText = [](const T& Scalar) {
    std::string Text;
    raw_string_ostream(Text) << Scalar;
    return Text;
  };
  printValueAndDefault(OS, Owner, ToText(Value), Default ? ToText(*Default) : "*no default*",
                       GlobalWidth);
}

} // namespace

std::string basic_parser_impl::getSyntax() const {
  const StringRef Label = OwnerOption.getValueLabel();
  if (!ValueName)
    return OwnerOption.getName().str();
  return (OwnerOption.getName() + "=<" + (Label.empty() ? ValueName : Label) + ">").str();
}

size_t basic_parser_impl::getOptionWidth() const { return widthOf(OptionPrefix, getSyntax()); }

void basic_parser_impl::printOptionInfo(raw_ostream& OS, size_t GlobalWidth) const {
  printHelpLine(OS, OptionPrefix, getSyntax(), OwnerOption.getHelpText(), GlobalWidth);
}

void basic_parser_impl::printOptionNoValue(raw_ostream& OS, size_t GlobalWidth) const {
  printOptionName(OS, OwnerOption, GlobalWidth);
  OS << "= *cannot print option value*\n";
}

std::optional<bool> parser<bool>::parse(StringRef /*ArgName*/, StringRef Text) const {
  if (Text.empty() || Text == "true" || Text == "TRUE" || Text == "True" || Text == "1")
    return true;
  if (Text == "false" || Text == "FALSE" || Text == "False" || Text == "0")
    return false;
  OwnerOption.error("'" + Text + "' is invalid value for boolean argument! Try 0 or 1");
  return std::nullopt;
}

void parser<bool>::printOptionDiff(raw_ostream& OS, bool Value, const OptionValue<bool>& Default,
                                   size_t GlobalWidth) const {
  printScalarDiff(OS, OwnerOption, Value, Default, GlobalWidth);
}

std::optional<unsigned> parser<unsigned>::parse(StringRef /*ArgName*/, StringRef Text) const {
  unsigned Value = 0;
  if (!Text.getAsInteger(/*Radix=*/0, Value))
    return Value;
  OwnerOption.error("'" + Text + "' value invalid for uint argument!");
  return std::nullopt;
}

void parser<unsigned>::printOptionDiff(raw_ostream& OS, unsigned Value,
                                       const OptionValue<unsigned>& Default,
                                       size_t GlobalWidth) const {
  printScalarDiff(OS, OwnerOption, Value, Default, GlobalWidth);
}

void parser<std::string>::printOptionDiff(raw_ostream& OS, const std::string& Value,
                                          const OptionValue<std::string>& Default,
                                          size_t GlobalWidth) const {
  printScalarDiff(OS, OwnerOption, Value, Default, GlobalWidth);
}

void generic_parser_base::addLiteral(const char* Name, const char* Help) {
  assert(findOption(Name) == getNumOptions() && "Option already exists!");
  Literals.push_back({Name, Help});
  AddLiteralOption(OwnerOption, Name);
}

unsigned generic_parser_base::findOption(StringRef Name) const {
  return std::ranges::find(Literals, Name, &OptionInfo::LiteralName) - Literals.begin();
}

std::optional<unsigned> generic_parser_base::parseLiteral(StringRef ArgName, StringRef Text) const {
  const StringRef Wanted = OwnerOption.hasName() ? Text : ArgName;
  if (const unsigned Index = findOption(Wanted); Index != getNumOptions())
    return Index;
  OwnerOption.error("Cannot find option named '" + Wanted + "'!");
  return std::nullopt;
}

void generic_parser_base::getExtraOptionNames(SmallVectorImpl<StringRef>& Names) const {
  if (OwnerOption.hasName())
    return;
  for (const OptionInfo& Literal : Literals)
    Names.push_back(Literal.LiteralName);
}

size_t generic_parser_base::getOptionWidth() const {
  size_t Width = OwnerOption.hasName() ? widthOf(OptionPrefix, OwnerOption.getName()) : 0;
  for (const OptionInfo& Literal : Literals)
    Width = std::max(Width, widthOf(LiteralPrefix, Literal.LiteralName));
  return Width;
}

void generic_parser_base::printOptionInfo(raw_ostream& OS, size_t GlobalWidth) const {
  const StringRef Help = OwnerOption.getHelpText();
  if (!OwnerOption.hasName()) {
    if (!Help.empty())
      OS << "  " << Help << '\n';
    for (const auto& [Name, Description] : Literals)
      printHelpLine(OS, LiteralPrefix, Name, Description, GlobalWidth);
    return;
  }

  printHelpLine(OS, OptionPrefix, OwnerOption.getName(), Help, GlobalWidth);
  for (const auto& [Name, Description] : Literals) {
    OS << "    =" << Name;
    OS.indent(GlobalWidth - widthOf(LiteralPrefix, Name)) << " -   " << Description << '\n';
  }
}

void generic_parser_base::printGenericOptionDiff(raw_ostream& OS, unsigned Current,
                                                 unsigned Default, size_t GlobalWidth) const {
  if (Current == getNumOptions()) {
    printOptionName(OS, OwnerOption, GlobalWidth);
    OS << "= *unknown option value*\n";
    return;
  }
  printValueAndDefault(OS, OwnerOption, Literals[Current].LiteralName,
                       Default == getNumOptions() ? "" : Literals[Default].LiteralName,
                       GlobalWidth);
}

} // namespace vorn::cl
