// -gen-attrs: the enumerators and names of the function attributes, and the functions that decide
// whether a callee can be inlined into a caller and merge their attributes when it is.

#include "Backends.h"

#include "EmitterSupport.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {
namespace {

constexpr SectionStyle Style = {.Closing = "#endif\n"};

constexpr StringRef AccessorBaseClasses = R"(struct EnumAttr {
  static bool isSet(const Function &Fn,
                    Attribute::AttrKind Kind) {
    return Fn.hasFnAttribute(Kind);
  }

  static void set(Function &Fn,
                  Attribute::AttrKind Kind, bool Val) {
    if (Val)
      Fn.addFnAttr(Kind);
    else
      Fn.removeFnAttr(Kind);
  }
};

struct StrBoolAttr {
  static bool isSet(const Function &Fn,
                    StringRef Kind) {
    auto A = Fn.getFnAttribute(Kind);
    return A.getValueAsString().equals("true");
  }

  static void set(Function &Fn,
                  StringRef Kind, bool Val) {
    Fn.addFnAttr(Kind, Val ? "true" : "false");
  }
};

)";

void emitEnumerators(const RecordKeeper& Records, raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_ATTR_ENUM", Style);
  for (const Record* Attr : Records.getAllDerivedDefinitions("EnumAttr"))
    OS << Attr->getName() << ",\n";
}

void emitNameLookup(const RecordKeeper& Records, raw_ostream& OS) {
  const GuardedSection Section(OS, "GET_ATTR_KIND_FROM_NAME", Style);
  OS << R"(static Attribute::AttrKind getAttrKindFromName(StringRef AttrName) {
  return StringSwitch<Attribute::AttrKind>(AttrName)
)";
  for (const Record* Attr : Records.getAllDerivedDefinitions("EnumAttr"))
    OS << "    .Case(\"" << escapeForLiteral(Attr->getValueAsString("AttrString"))
       << "\", Attribute::" << Attr->getName() << ")\n";
  OS << "    .Default(Attribute::None);\n}\n\n";
}

/// Writes a class for each attribute, through which the rules read and set it.
void emitAccessorClasses(const RecordKeeper& Records, raw_ostream& OS) {
  OS << AccessorBaseClasses << "// EnumAttr classes\n";
  for (const Record* Attr : Records.getAllDerivedDefinitions("EnumAttr"))
    OS << "struct " << Attr->getName() << "Attr : EnumAttr {\n"
       << "  static enum Attribute::AttrKind getKind() {\n"
       << "    return vorn::Attribute::" << Attr->getName() << ";\n  }\n};\n";

  OS << "\n// StrBoolAttr classes\n";
  for (const Record* Attr : Records.getAllDerivedDefinitions("StrBoolAttr"))
    OS << "struct " << Attr->getName() << "Attr : StrBoolAttr {\n"
       << "  static const char *getKind() {\n"
       << "    return \"" << escapeForLiteral(Attr->getValueAsString("AttrString"))
       << "\";\n  }\n};\n";
  OS << "\n";
}

void emitCompatibilityFunction(const RecordKeeper& Records, raw_ostream& OS) {
  OS << R"(static inline bool hasCompatibleFnAttrs(const Function &Caller,
                                        const Function &Callee) {
  bool Ret = true;

)";
  for (const Record* Rule : Records.getAllDerivedDefinitions("CompatRule"))
    OS << "  Ret &= " << Rule->getValueAsString("CompatFunc") << "(Caller, Callee);\n";
  OS << "\n  return Ret;\n}\n\n";
}

void emitMergeFunction(const RecordKeeper& Records, raw_ostream& OS) {
  OS << R"(static inline void mergeFnAttrs(Function &Caller,
                                const Function &Callee) {
)";
  for (const Record* Rule : Records.getAllDerivedDefinitions("MergeRule"))
    OS << "  " << Rule->getValueAsString("MergeFunc") << "(Caller, Callee);\n";
  OS << "}\n\n";
}

} // namespace

void EmitAttributes(RecordKeeper& Records, raw_ostream& OS) {
  // Each attribute names a class, and one with an enumerator also the enumerator.
  for (const Record* Attr : Records.getAllDerivedDefinitions("EnumAttr"))
    checkCppIdentifier(Attr->getName(), Attr, "attribute");
  for (const Record* Attr : Records.getAllDerivedDefinitions("StrBoolAttr"))
    if (!isCppIdentifier(Attr->getName() + "Attr"))
      PrintFatalError(Attr, "attribute '" + Attr->getName() + "' is not a valid C++ identifier");
  emitEnumerators(Records, OS);
  emitNameLookup(Records, OS);

  const GuardedSection Section(OS, "GET_ATTR_COMPAT_FUNC", Style);
  emitAccessorClasses(Records, OS);
  emitCompatibilityFunction(Records, OS);
  emitMergeFunction(Records, OS);
}

} // namespace vorn
