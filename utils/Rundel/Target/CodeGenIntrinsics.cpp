// Reads and checks the names, the signature and the properties of an intrinsic.

#include "Target/CodeGenIntrinsics.h"

#include "Target/ValueTypes.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <cstdint>

namespace vorn {
namespace {

// Turns `Intrinsic` records into checked `CodeGenIntrinsic` objects. `LoadIntrinsics` picks the
// records of one kind and constructs an object from each; the constructor then runs three readers
// in turn, for names, signature and properties. They write straight into the fields of the object
// under construction, and a record that fails a check ends the run instead of leaving a partial
// result. The signature reader also keeps a list of overloaded types, which later types of the
// same intrinsic refer to by number.
constexpr StringRef RecordPrefix = "int_";
constexpr StringRef FunctionPrefix = "vorn.";

/// Whether `Text` is `Prefix` followed by at least one character.
bool extends(StringRef Text, StringRef Prefix) {
  return Text.size() > Prefix.size() && Text.starts_with(Prefix);
}

void readNames(CodeGenIntrinsic& Int) {
  const Record* R = Int.TheDef;
  const std::string& DefName = R->getName();
  if (!extends(DefName, RecordPrefix))
    PrintFatalError("Intrinsic '" + DefName + "' does not start with 'int_'!");
  // The check above leaves at least one character here: "int_foo_bar" gives "foo_bar".
  Int.EnumName = DefName.substr(RecordPrefix.size());

  Int.GCCBuiltinName = R->getValueAsStringIfPresent("GCCBuiltinName");
  Int.MSBuiltinName = R->getValueAsStringIfPresent("MSBuiltinName");
  Int.TargetPrefix = R->getValueAsString("TargetPrefix");

  Int.Name = R->getValueAsString("VORNName");
  // An empty "VORNName" asks for the default name, in which each underscore of the enum name
  // becomes a dot: "foo_bar" gives "vorn.foo.bar". A function name that keeps an underscore must
  // therefore be spelled out in the record.
  if (Int.Name.empty()) {
    Int.Name = FunctionPrefix.str() + Int.EnumName;
    std::ranges::replace(Int.Name, '_', '.');
  } else if (!extends(Int.Name, FunctionPrefix)) {
    PrintFatalError("Intrinsic '" + DefName + "'s name does not start with 'vorn.'!");
  }

  // The closing dot makes the prefix match a whole name component: with the target prefix "abc",
  // "vorn.abc.add" passes and "vorn.abcd.add" does not.
  const std::string TargetStart = FunctionPrefix.str() + Int.TargetPrefix + ".";
  if (!Int.TargetPrefix.empty() && !Int.Name.starts_with(TargetStart))
    PrintFatalError("Intrinsic '" + DefName + "' does not start with '" + TargetStart + "'!");
}

/// Reads the result types and then the parameter types, resolving references to earlier ones.
class SignatureReader {
public:
  explicit SignatureReader(CodeGenIntrinsic& Int) : Int(Int) {}

  void run() {
    // Results must be read before parameters, as both share one numbering of overloaded types.
    // With one overloaded result, that result is #0 and the first overloaded parameter is #1.
    readTypes("RetTypes", /*AreParameters=*/false, Int.IS.RetVTs, Int.IS.RetTypeDefs);
    readTypes("ParamTypes", /*AreParameters=*/true, Int.IS.ParamVTs, Int.IS.ParamTypeDefs);
    Int.isOverloaded = !Overloaded.empty();
  }

private:
  void readTypes(StringRef Field, bool AreParameters, std::vector<MVT::SimpleValueType>& VTs,
                 std::vector<const Record*>& Defs) {
    const ListInit* Types = Int.TheDef->getValueAsListInit(Field);
    for (unsigned I = 0; I != Types->size(); ++I) {
      const Record* Type = Types->getElementAsRecord(I);
      if (!Type->isSubClassOf("VORNType"))
        Int.fail("lists '" + Type->getName() + "' in " + Field + ", which is no VORNType");

      // A match type has no "VT" of its own to read here; it takes the value type of the
      // overloaded type that it refers to.
      const MVT::SimpleValueType VT = Type->isSubClassOf("VORNMatchType")
                                          ? resolveMatch(Type, AreParameters)
                                          : getValueType(Type->getValueAsDef("VT"));
      // This comes after the match is resolved, so a type cannot refer to itself. The value type
      // of a match is overloaded too, so the match takes the next number and can itself be the
      // target of a later reference.
      if (MVT(VT).isOverloaded())
        Overloaded.push_back(VT);

      // As the last parameter, void stands for further arguments.
      if (VT == MVT::isVoid && !(AreParameters && I + 1 == Types->size()))
        PrintFatalError("Intrinsic '" + Int.TheDef->getName() + " has void in result type list!");
      // Both lists grow together, so that the same position in each describes the same type.
      VTs.push_back(VT);
      Defs.push_back(Type);
    }
  }

  MVT::SimpleValueType resolveMatch(const Record* Match, bool IsParameter) const {
    const int64_t Number = Match->getValueAsInt("Number");
    // This must come before the lookup below, which does not check its index.
    Int.checkTypeReference(Number, Overloaded.size());

    const MVT::SimpleValueType VT = Overloaded[Number];
    // Extended and truncated types need an integer or vector base wherever they stand; the other
    // two kinds are held to this only among the parameters. An extended type that refers to an
    // fAny type is thus rejected, and one that refers to iAny is accepted.
    const bool NeedsIntegerOrVector =
        Match->isSubClassOf("VORNExtendedType") || Match->isSubClassOf("VORNTruncatedType") ||
        (IsParameter &&
         (Match->isSubClassOf("VORNVectorSameWidth") || Match->isSubClassOf("VORNPointerToElt")));
    if (NeedsIntegerOrVector && VT != MVT::iAny && VT != MVT::vAny)
      Int.fail("derives a type from overloaded type #" + Twine(Number) +
               ", which is neither iAny nor vAny");
    return VT;
  }

  CodeGenIntrinsic& Int;

  /// The overloaded types so far. A reference to one of them counts as one more.
  std::vector<MVT::SimpleValueType> Overloaded;
};

/// The properties that narrow what an intrinsic may do to memory, with the bits that they clear.
constexpr std::pair<StringRef, unsigned> MemoryProperties[] = {
    {"IntrNoMem", CodeGenIntrinsic::AnyMem},
    {"IntrReadMem", CodeGenIntrinsic::WritesMem},
    {"IntrWriteMem", CodeGenIntrinsic::ReadsMem},
    {"IntrArgMemOnly", CodeGenIntrinsic::AccessesAnywhere},
};

// These are matched by the exact record name. A flag starts out false and is only ever set, so
// neither the order nor a repetition of properties matters.
constexpr std::pair<StringRef, bool CodeGenIntrinsic::*> FlagProperties[] = {
    {"Commutative", &CodeGenIntrinsic::isCommutative},
    {"Throws", &CodeGenIntrinsic::canThrow},
    {"IntrNoDuplicate", &CodeGenIntrinsic::isNoDuplicate},
    {"IntrConvergent", &CodeGenIntrinsic::isConvergent},
    {"IntrNoReturn", &CodeGenIntrinsic::isNoReturn},
};

// These are matched by class and not by name, because each such record carries its own "ArgNo".
constexpr std::pair<StringRef, CodeGenIntrinsic::ArgAttribute> AttributeClasses[] = {
    {"NoCapture", CodeGenIntrinsic::NoCapture},
    {"ReadOnly", CodeGenIntrinsic::ReadOnly},
    {"ReadNone", CodeGenIntrinsic::ReadNone},
};

/// Returns false if the property is unknown.
bool applyProperty(CodeGenIntrinsic& Int, const Record* Property) {
  const StringRef PropertyName = Property->getName();
  for (const auto& [Name, Bits] : MemoryProperties)
    if (PropertyName == Name) {
      // Clearing bits lets properties combine in any order. From AnyMem, which is 7, IntrReadMem
      // clears 4 and leaves 3; IntrArgMemOnly then clears 1 and leaves 2, which means reads
      // through pointer arguments only.
      Int.ModRef &= ~Bits;
      return true;
    }
  for (const auto& [Name, Flag] : FlagProperties)
    if (PropertyName == Name) {
      Int.*Flag = true;
      return true;
    }
  for (const auto& [Class, Attribute] : AttributeClasses)
    if (Property->isSubClassOf(Class)) {
      // The tables count parameters from 1, so the number must stay clear of the top too.
      const int64_t Parameter = Property->getValueAsInt("ArgNo");
      // The number is stored as a 32-bit unsigned value, so this check also keeps the conversion
      // below from cutting it. The largest number accepted is 0xFFFFFFFE, which still fits after 1
      // is added.
      if (Parameter < 0 || Parameter >= UINT32_MAX)
        Int.fail("gives " + Class + " to parameter " + Twine(Parameter) +
                 ", which is out of range");
      Int.ArgumentAttributes.emplace_back(Parameter, Attribute);
      return true;
    }
  return false;
}

void readProperties(CodeGenIntrinsic& Int) {
  const ListInit* Properties = Int.TheDef->getValueAsListInit("IntrProperties");
  for (unsigned I = 0; I != Properties->size(); ++I) {
    const Record* Property = Properties->getElementAsRecord(I);
    if (!Property->isSubClassOf("IntrinsicProperty"))
      Int.fail("lists '" + Property->getName() +
               "' in IntrProperties, which is no IntrinsicProperty");
    if (!applyProperty(Int, Property))
      Int.fail("has the unknown property '" + Property->getName() + "'");
  }
  // Sorts by parameter number and then by the order of the `ArgAttribute` enumerators, so the
  // result does not depend on the order in the record: (1, ReadOnly), (0, NoCapture), (1,
  // NoCapture) becomes (0, NoCapture), (1, NoCapture), (1, ReadOnly).
  std::ranges::sort(Int.ArgumentAttributes);
}

} // namespace

// `TheDef` is set before the body runs, since all three readers and `fail` start from it. The
// other fields hold their default values until a reader changes them.
CodeGenIntrinsic::CodeGenIntrinsic(const Record* R) : TheDef(R) {
  readNames(*this);
  SignatureReader(*this).run();
  readProperties(*this);
}

// Needs nothing but `TheDef`, so the readers may call it while the object is still incomplete.
void CodeGenIntrinsic::fail(const Twine& Complaint) const {
  PrintFatalError(TheDef, "Intrinsic '" + TheDef->getName() + "' " + Complaint);
}

// The comparison is made in 64 bits, so a huge number cannot wrap into the valid range. With two
// overloaded types, #0 and #1 pass and #2 fails; with none, every reference fails.
void CodeGenIntrinsic::checkTypeReference(int64_t Number, unsigned NumOverloaded) const {
  if (Number < 0 || Number >= NumOverloaded)
    fail("refers to overloaded type #" + Twine(Number) + ", which does not precede it");
}

std::vector<CodeGenIntrinsic> LoadIntrinsics(const RecordKeeper& Records, bool WantTarget) {
  std::vector<CodeGenIntrinsic> Intrinsics;
  // The bit is tested on the bare record, so intrinsics of the other kind are neither built nor
  // checked by this call.
  for (const Record* R : Records.getAllDerivedDefinitions("Intrinsic"))
    if (R->getValueAsBit("isTarget") == WantTarget)
      Intrinsics.emplace_back(R);
  // The sort is stable, so intrinsics with equal names keep the order of their records and the IDs
  // stay reproducible.
  std::ranges::stable_sort(Intrinsics, {}, &CodeGenIntrinsic::Name);
  return Intrinsics;
}

} // namespace vorn
