// -gen-opt-parser-defs: the tables of a command-line parser, as calls of the consumer's macros
// PREFIX and OPTION. The options are sorted so that the parser can search for the longest match.

#include "Backends.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <map>
#include <span>

namespace vorn {
namespace {

using PrefixList = std::vector<StringRef>;

/// The number in the name "prefix_N" of each distinct prefix list.
using PrefixTable = std::map<PrefixList, unsigned>;

PrefixList getPrefixes(const Record* Opt) { return Opt->getValueAsListOfStrings("Prefixes"); }

/// Compares without regard to case, except between texts that differ in nothing else. A text comes
/// after those that extend it.
int StrCmpOptionName(StringRef A, StringRef B) {
  const auto Lower = [](char C) -> unsigned char { return toLower(C); };
  const auto [InA, InB] = std::ranges::mismatch(A, B, {}, Lower, Lower);
  if (InA != A.end() && InB != B.end())
    return Lower(*InA) < Lower(*InB) ? -1 : 1;
  if (A.size() != B.size())
    return A.size() > B.size() ? -1 : 1;
  return A.compare(B);
}

/// Negative if `A` comes first, else positive. This is no strict order: options that differ only in
/// ways it passes over each come after the other.
int CompareOptionRecords(const Record* A, const Record* B) {
  const Record* KindA = A->getValueAsDef("Kind");
  const bool IsSentinel = KindA->getValueAsBit("Sentinel");
  const Record* KindB = B->getValueAsDef("Kind");
  if (IsSentinel != KindB->getValueAsBit("Sentinel"))
    return IsSentinel ? -1 : 1;

  if (!IsSentinel) {
    const StringRef NameA = A->getValueAsString("Name");
    if (const int Order = StrCmpOptionName(NameA, B->getValueAsString("Name")))
      return Order;
    const PrefixList PrefixesA = getPrefixes(A);
    const PrefixList PrefixesB = getPrefixes(B);
    const auto [InA, InB] = std::ranges::mismatch(PrefixesA, PrefixesB);
    if (InA != PrefixesA.end() && InB != PrefixesB.end())
      return StrCmpOptionName(*InA, *InB);
  }

  const int64_t PrecedenceA = KindA->getValueAsInt("Precedence");
  const int64_t PrecedenceB = KindB->getValueAsInt("Precedence");
  if (PrecedenceA != PrecedenceB)
    return PrecedenceA < PrecedenceB ? -1 : 1;
  if (const PrefixList PrefixesA = getPrefixes(A); PrefixesA != getPrefixes(B))
    return 1;

  PrintError(A, "Option is equivalent to");
  PrintError(B, "Other defined here");
  PrintFatalError("Equivalent Options found.");
}

/// A merge sort of our own, since the library's sorts require a strict order. This one gives the
/// same result everywhere, whatever the comparison answers.
void sortOptions(std::span<Record*> Options) {
  if (Options.size() < 2)
    return;
  const auto Middle = Options.begin() + Options.size() / 2;
  sortOptions({Options.begin(), Middle});
  sortOptions({Middle, Options.end()});

  const std::vector<Record*> LeftHalf(Options.begin(), Middle);
  auto Right = Middle;
  auto Out = Options.begin();
  for (Record* Left : LeftHalf) {
    while (Right != Options.end() && CompareOptionRecords(Left, *Right) > 0)
      *Out++ = *Right++;
    *Out++ = Left;
  }
}

PrefixTable numberPrefixLists(const std::vector<Record*>& Options) {
  PrefixTable Table{{PrefixList(), 0}};
  for (const Record* Opt : Options)
    Table.try_emplace(getPrefixes(Opt), Table.size());
  return Table;
}

/// The enumerator of an option or a group, or of none.
StringRef getOptionName(const Record* R) {
  if (!R)
    return "INVALID";
  return R->isUnset("EnumName") ? R->getName() : R->getValueAsString("EnumName");
}

/// Ends the run unless the enumerator of an option or a group, which the consumer joins to a prefix
/// of its own to form an identifier, is made of the characters of identifiers.
void checkOptionName(const Record* R) {
  const StringRef Name = getOptionName(R);
  if (!isCppIdentifier("OPT_" + Name.str()))
    PrintFatalError(R, "option name '" + Name + "' is not a valid C++ identifier");
}

void emitQuoted(StringRef Text, raw_ostream& OS) { (OS << '"').write_escaped(Text) << '"'; }

/// Writes a column that holds a text or nothing; a text follows `Space`.
void emitOptionalText(const Record* R, StringRef Field, StringRef Space, raw_ostream& OS) {
  if (R->isUnset(Field))
    OS << ", nullptr";
  else
    emitQuoted(R->getValueAsString(Field), OS << "," << Space);
}

void emitHelpText(const Record* R, raw_ostream& OS) {
  emitOptionalText(R, "HelpText", "\n       ", OS);
}

/// Writes one string literal in which a NUL ends each argument.
void emitAliasArguments(const std::vector<StringRef>& Arguments, raw_ostream& OS) {
  if (Arguments.empty()) {
    OS << "nullptr";
    return;
  }
  OS << '"' << escapeForLiteral(Arguments.front());
  for (const StringRef Argument : std::span(Arguments).subspan(1)) {
    // A short escape would swallow an octal digit after it.
    const bool StartsOctal = !Argument.empty() && Argument[0] >= '0' && Argument[0] <= '7';
    OS << (StartsOctal ? "\\000" : "\\0") << escapeForLiteral(Argument);
  }
  OS << "\\0\"";
}

std::string getFlags(const Record* Opt, const Record* Group) {
  std::vector<Record*> Flags = Opt->getValueAsListOfDefs("Flags");
  if (Group)
    std::ranges::copy(Group->getValueAsListOfDefs("Flags"), std::back_inserter(Flags));
  return Flags.empty() ? "0" : join(Flags, " | ", &Record::getName);
}

void emitPrefixes(const PrefixTable& Table, raw_ostream& OS) {
  OS << "/////////\n// Prefixes\n\n#ifdef PREFIX\n#define COMMA ,\n";
  for (const auto& [Prefixes, Number] : Table) {
    OS << "PREFIX(prefix_" << Number << ", {";
    for (const StringRef Prefix : Prefixes)
      OS << '"' << escapeForLiteral(Prefix) << "\" COMMA ";
    OS << "nullptr})\n";
  }
  OS << "#undef COMMA\n#endif // PREFIX\n\n";
}

void emitGroupRow(const Record* Group, raw_ostream& OS) {
  OS << "OPTION(nullptr, \"" << escapeForLiteral(Group->getValueAsString("Name")) << "\", "
     << getOptionName(Group) << ", Group, "
     << getOptionName(getDefOrNull(Group->getValueInit("Group"))) << ", INVALID, nullptr, 0, 0";
  emitHelpText(Group, OS);
  OS << ", nullptr)\n";
}

void emitOptionRow(const Record* Opt, const PrefixTable& Prefixes, raw_ostream& OS) {
  OS << "OPTION(prefix_" << Prefixes.at(getPrefixes(Opt)) << ", ";
  emitQuoted(Opt->getValueAsString("Name"), OS);
  OS << ", " << getOptionName(Opt) << ", " << Opt->getValueAsDef("Kind")->getValueAsString("Name");

  const Record* Group = getDefOrNull(Opt->getValueInit("Group"));
  OS << ", " << getOptionName(Group);
  OS << ", " << getOptionName(getDefOrNull(Opt->getValueInit("Alias"))) << ", ";
  emitAliasArguments(Opt->getValueAsListOfStrings("AliasArgs"), OS);
  OS << ", " << getFlags(Opt, Group) << ", " << Opt->getValueAsInt("NumArgs");
  emitHelpText(Opt, OS);
  emitOptionalText(Opt, "MetaVarName", " ", OS);
  OS << ")\n";
}

} // namespace

void EmitOptParser(RecordKeeper& Records, raw_ostream& OS) {
  const std::vector<Record*>& Groups = Records.getAllDerivedDefinitions("OptionGroup");
  std::vector<Record*> Options = Records.getAllDerivedDefinitions("Option");
  for (const Record* R : Groups)
    checkOptionName(R);
  for (const Record* R : Options) {
    checkOptionName(R);
    for (const Record* Flag : R->getValueAsListOfDefs("Flags"))
      checkCppIdentifier(Flag->getName(), R, "option flag");
    // The flags of its group are written with its own.
    if (const Record* Group = getDefOrNull(R->getValueInit("Group")))
      for (const Record* Flag : Group->getValueAsListOfDefs("Flags"))
        checkCppIdentifier(Flag->getName(), Group, "option flag");
  }
  sortOptions(Options);
  const PrefixTable Prefixes = numberPrefixLists(Options);

  emitSourceFileHeader("Option Parsing Definitions", OS);
  emitPrefixes(Prefixes, OS);
  OS << "/////////\n// Groups\n\n#ifdef OPTION\n";
  for (const Record* Group : Groups)
    emitGroupRow(Group, OS);
  OS << "\n//////////\n// Options\n\n";
  for (const Record* Opt : Options)
    emitOptionRow(Opt, Prefixes, OS);
  OS << "#endif // OPTION\n";
}

} // namespace vorn
