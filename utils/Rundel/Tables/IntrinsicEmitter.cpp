// The frame of the intrinsic tables, and the sections that deal with names.

#include "Tables/IntrinsicEmitter.h"

#include "Backends.h"
#include "EmitterSupport.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/RundelBackend.h"
#include "vorn/Rundel/StringToOffsetTable.h"

#include <map>

namespace vorn {
namespace {

// Generates the C++ fragment through which a compiler knows its intrinsics: enum values, names,
// overload bits, signatures, attributes and, unless the tables are for a target, lookups from
// builtin names to intrinsics. run() checks the identifiers and computes the signature, attribute
// and builtin tables before it writes, so an error found there stops it ahead of the first line of
// output. All sections but the builtin lookups follow the order of one list, which ties an ID to
// its entry in each of them.
constexpr StringRef HideSetjmpMacro = R"(// VisualStudio defines setjmp as _setjmp
#if defined(_MSC_VER) && defined(setjmp) && \
                         !defined(setjmp_undefined_for_msvc)
#  pragma push_macro("setjmp")
#  undef setjmp
#  define setjmp_undefined_for_msvc
#endif

)";

// Pops only if the head of the fragment has pushed; setjmp_undefined_for_msvc carries that from
// one end to the other, so the two texts must enclose all sections.
constexpr StringRef RestoreSetjmpMacro =
    R"(#if defined(_MSC_VER) && defined(setjmp_undefined_for_msvc)
// let's return it to _setjmp state
#  pragma pop_macro("setjmp")
#  undef setjmp_undefined_for_msvc
#endif

)";

constexpr StringRef BuiltinMapHead = R"(// Get the VORN intrinsic that corresponds to a builtin.
// This is used by the C front-end.  The builtin name is passed
// in as BuiltinName, and a target prefix (e.g. 'ppc') is passed
// in as TargetPrefix.  The result is assigned to 'IntrinsicID'.
#ifdef GET_VORN_INTRINSIC_FOR_@Compiler@_BUILTIN
Intrinsic::ID Intrinsic::getIntrinsicFor@Compiler@Builtin(const char *TargetPrefixStr, const char *BuiltinNameStr) {
  static const char BuiltinNames[] = {
)";

constexpr StringRef BuiltinMapDeclarations = R"(  struct BuiltinEntry {
    Intrinsic::ID IntrinID;
    unsigned StrTabOffset;
    const char *getName() const {
      return &BuiltinNames[StrTabOffset];
    }
    bool operator<(const char *RHS) const {
      return strcmp(getName(), RHS) < 0;
    }
  };
  StringRef BuiltinName(BuiltinNameStr);
  StringRef TargetPrefix(TargetPrefixStr);

)";

// lower_bound yields the first entry not less than the name, which may be another name or the end,
// so the generated code tests for both before it returns an ID.
constexpr StringRef BuiltinSearch = R"(    auto I = std::lower_bound(std::begin(@Table@),
                              std::end(@Table@),
                              BuiltinNameStr);
    if (I != std::end(@Table@) &&
        strcmp(I->getName(), BuiltinNameStr) == 0)
      return I->IntrinID;
)";

/// The intrinsic that a builtin stands for, and where the builtin's name lies in the string table.
struct BuiltinEntry {
  StringRef EnumName;
  unsigned NameOffset;
};

/// The builtins of one target prefix, in the order that the generated binary search relies on.
using BuiltinsByName = std::map<StringRef, BuiltinEntry>;

// Writes one block of the lookup. The empty prefix gives a block without a condition, searched for
// whatever target; any other prefix is first compared with TargetPrefix. A name that is not found
// falls through to the next block.
void emitBuiltinSearch(StringRef Prefix, const BuiltinsByName& Builtins, raw_ostream& OS) {
  if (Prefix.empty())
    OS << "  /* Target Independent Builtins */ {\n";
  else
    OS << "  if (TargetPrefix == \"" << escapeForLiteral(Prefix) << "\") {\n";

  // The prefix 'ppc' gives the table ppcNames, the empty prefix gives Names.
  const std::string Table = Prefix.str() + "Names";
  OS << "    static const BuiltinEntry " << Table << "[] = {\n";
  for (const auto& [Name, Entry] : Builtins)
    OS << "      {Intrinsic::" << Entry.EnumName << ", " << Entry.NameOffset << "}, // "
       << escapeForComment(Name) << "\n";
  OS << "    };\n" << fillIn(BuiltinSearch, {{"Table", Table}}) << "  }\n";
}

} // namespace

struct BuiltinMap {
  // The keys and enum names are views of strings in the emitter's Intrinsics, so the map must not
  // outlive the emitter.
  std::map<StringRef, BuiltinsByName> ByPrefix;
  StringToOffsetTable Names;
};

IntrinsicEmitter::IntrinsicEmitter(std::vector<CodeGenIntrinsic> Intrinsics, bool ForTarget,
                                   raw_ostream& OS)
    : Intrinsics(std::move(Intrinsics)), ForTarget(ForTarget), OS(OS) {}

void IntrinsicEmitter::run() {
  for (const CodeGenIntrinsic& Int : Intrinsics) {
    checkCppIdentifier(Int.EnumName, Int.TheDef, "intrinsic");
    // The prefix begins the names of the table of the target's builtins and of the type of its IDs.
    if (!Int.TargetPrefix.empty() && !isCppIdentifier(Int.TargetPrefix + "Names"))
      PrintFatalError(Int.TheDef,
                      "target prefix '" + Int.TargetPrefix + "' is not a valid C++ identifier");
  }
  const std::shared_ptr<const SignatureTables> Signatures = computeSignatureTables();
  const std::shared_ptr<const AttributeSets> Attributes = computeAttributeSets();
  // These stay null for a target; the same test of ForTarget guards the place where they are
  // dereferenced.
  std::shared_ptr<const BuiltinMap> ForGCC, ForMS;
  if (!ForTarget) {
    ForGCC = computeBuiltinMap("GCC", &CodeGenIntrinsic::GCCBuiltinName);
    ForMS = computeBuiltinMap("MS", &CodeGenIntrinsic::MSBuiltinName);
  }

  emitSourceFileHeader("Intrinsic Function Source Fragment", OS);
  OS << HideSetjmpMacro;
  emitEnumeration();
  emitNameTable();
  emitOverloadTable();
  emitSignatureTables(*Signatures);
  emitAttributeFunction(*Attributes);
  if (!ForTarget) {
    EmitIntrinsicToBuiltinMap("GCC", *ForGCC);
    EmitIntrinsicToBuiltinMap("MS", *ForMS);
  }
  OS << RestoreSetjmpMacro;
}

void IntrinsicEmitter::emitEnumeration() const {
  constexpr size_t NameWidth = 40;
  OS << "// Enum values for Intrinsics.h\n#ifdef GET_INTRINSIC_ENUM_VALUES\n";
  for (const CodeGenIntrinsic& Int : Intrinsics) {
    OS << "    " << Int.EnumName << (&Int == &Intrinsics.back() ? "  " : ", ");
    // A name of 10 characters gets 30 spaces. The test keeps the unsigned subtraction from
    // wrapping for names longer than the column.
    if (Int.EnumName.size() < NameWidth)
      OS.indent(NameWidth - Int.EnumName.size());
    OS << " // " << escapeForComment(Int.Name) << "\n";
  }
  OS << "#endif\n\n";
}

void IntrinsicEmitter::emitNameTable() const {
  OS << R"(// Intrinsic ID to name table
#ifdef GET_INTRINSIC_NAME_TABLE
  // Note that entry #0 is the invalid intrinsic!
)";
  for (const CodeGenIntrinsic& Int : Intrinsics)
    OS << "  \"" << escapeForLiteral(Int.Name) << "\",\n";
  OS << "#endif\n\n";
}

void IntrinsicEmitter::emitOverloadTable() const {
  OS << R"(// Intrinsic ID to overload bitset
#ifdef GET_INTRINSIC_OVERLOAD_TABLE
static const uint8_t OTable[] = {
  0)";
  // ID counts from 1, so bit 0 of the first byte, which belongs to ID 0, stays clear. Each byte
  // starts as 0 and gets a term for each overloaded intrinsic: ID 10 is the element at 9 and adds
  // (1<<2) to the second byte.
  for (size_t ID = 1; ID <= Intrinsics.size(); ++ID) {
    if (ID % 8 == 0)
      OS << ",\n  0";
    if (Intrinsics[ID - 1].isOverloaded)
      OS << " | (1<<" << ID % 8 << ")";
  }
  OS << R"(
};

return (OTable[id/8] & (1 << (id%8))) != 0;
#endif

)";
}

std::shared_ptr<const BuiltinMap> IntrinsicEmitter::computeBuiltinMap(
    StringRef Compiler, std::string CodeGenIntrinsic::*Builtin) const {
  auto Map = std::make_shared<BuiltinMap>();
  for (const CodeGenIntrinsic& Int : Intrinsics) {
    const StringRef Name = Int.*Builtin;
    if (Name.empty())
      continue;
    const BuiltinEntry Entry{Int.EnumName, Map->Names.GetOrAddStringOffset(Name)};
    // A name may occur once per prefix. The same name under two prefixes is accepted, as each
    // prefix has its own map.
    if (!Map->ByPrefix[Int.TargetPrefix].emplace(Name, Entry).second)
      PrintFatalError("Intrinsic '" + Int.TheDef->getName() + "': duplicate " + Compiler +
                      " builtin name!");
  }
  return Map;
}

void IntrinsicEmitter::EmitIntrinsicToBuiltinMap(StringRef Compiler, const BuiltinMap& Map) const {
  OS << fillIn(BuiltinMapHead, {{"Compiler", Compiler}});
  // The array has to precede the declarations, whose getName() refers to BuiltinNames.
  Map.Names.EmitCharArray(OS);
  OS << "  };\n\n" << BuiltinMapDeclarations;
  // The empty prefix sorts first, so target-independent builtins are searched before those of a
  // target.
  for (const auto& [Prefix, Builtins] : Map.ByPrefix)
    emitBuiltinSearch(Prefix, Builtins, OS);
  OS << "  return Intrinsic::not_intrinsic;\n}\n#endif\n\n";
}

void EmitIntrinsics(RecordKeeper& Records, raw_ostream& OS, bool TargetOnly) {
  IntrinsicEmitter(LoadIntrinsics(Records, TargetOnly), TargetOnly, OS).run();
}

} // namespace vorn
