// The function that returns an intrinsic's attributes. Intrinsics with equal attributes share one
// numbered set: a byte table gives the number, and a switch builds the set.

#include "Tables/IntrinsicEmitter.h"

#include "EmitterSupport.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace vorn {
namespace {

// Generates getAttributes(), the function that maps an intrinsic's ID to its AttributeSet.
// computeAttributeSets() numbers each new combination of attributes, with AttributeComparator
// deciding which are equal. emitAttributeFunction() then writes the byte table from these numbers
// and one case per combination, built from the first intrinsic that has it. The comparator has to
// cover every property that emitCase() reads; an omitted one would let intrinsics with different
// attributes share a case.
constexpr size_t MaxAttributeSets = 255;

// ID 0 skips the switch and leaves NumAttrs at 0. FirstID is subtracted because the table's first
// row belongs to the first intrinsic written.
constexpr StringRef SwitchHead = R"(  AttributeSet AS[@MaxNumAttrs@];
  unsigned NumAttrs = 0;
  if (id != 0) {
    switch(IntrinsicsToAttributesMap[id - @FirstID@]) {
    default: vorn_unreachable("Invalid attribute number");
)";

/// Orders intrinsics by their attributes alone, which is the order of the cases.
struct AttributeComparator {
  /// The memory behaviour is inverted, as it sorts in descending order.
  static auto getKey(const CodeGenIntrinsic* Int) {
    // std::cref keeps the tuple from copying the list of argument attributes for each comparison.
    return std::make_tuple(Int->canThrow, Int->isNoDuplicate, Int->isNoReturn, Int->isConvergent,
                           ~Int->ModRef, std::cref(Int->ArgumentAttributes));
  }

  bool operator()(const CodeGenIntrinsic* L, const CodeGenIntrinsic* R) const {
    return getKey(L) < getKey(R);
  }
};

SmallVector<StringRef, 8> getFunctionAttributes(const CodeGenIntrinsic& Int) {
  using Intrinsic = CodeGenIntrinsic;
  // Access leaves out where the memory lies. Reading without AccessesAnywhere gives ReadOnly and
  // ArgMemOnly; reading and writing with it gives neither.
  const unsigned Access = Int.ModRef & (Intrinsic::ReadsMem | Intrinsic::WritesMem);
  const std::pair<bool, StringRef> Candidates[] = {
      {!Int.canThrow, "Attribute::NoUnwind"},
      {Int.isNoReturn, "Attribute::NoReturn"},
      {Int.isNoDuplicate, "Attribute::NoDuplicate"},
      {Int.isConvergent, "Attribute::Convergent"},
      {Int.ModRef == Intrinsic::NoMem, "Attribute::ReadNone"},
      {Access == Intrinsic::ReadsMem, "Attribute::ReadOnly"},
      {Access != 0 && !(Int.ModRef & Intrinsic::AccessesAnywhere), "Attribute::ArgMemOnly"},
  };

  SmallVector<StringRef, 8> Attributes;
  for (const auto& [Applies, Name] : Candidates)
    if (Applies)
      Attributes.push_back(Name);
  return Attributes;
}

/// Fills one element of `AS` for each parameter that has attributes, and returns their number.
unsigned emitParameterAttributes(const CodeGenIntrinsic& Int, raw_ostream& OS) {
  static constexpr StringRef Names[] = {"Attribute::NoCapture", "Attribute::ReadOnly",
                                        "Attribute::ReadNone"};
  unsigned NumAttrs = 0;
  const auto End = Int.ArgumentAttributes.end();
  // The inner loop moves Next past the entries of one parameter, so entries must be grouped by
  // parameter, or one case would declare the same AttrParam array twice. For (0, 0), (0, 1), (2,
  // 0) it writes AttrParam1 with NoCapture and ReadOnly for AS[0], AttrParam3 with NoCapture for
  // AS[1], and the function returns 2.
  for (auto Next = Int.ArgumentAttributes.begin(); Next != End;) {
    const unsigned Parameter = Next->first;
    const unsigned Index = Parameter + 1; // Index 0 stands for the result.
    OS << "      const Attribute::AttrKind AttrParam" << Index << "[]= {";
    for (ListSeparator Comma(","); Next != End && Next->first == Parameter; ++Next)
      OS << Comma << Names[Next->second];
    OS << "};\n      AS[" << NumAttrs++ << "] = AttributeSet::get(C, " << Index << ", AttrParam"
       << Index << ");\n";
  }
  return NumAttrs;
}

void emitCase(const CodeGenIntrinsic& Int, unsigned Number, raw_ostream& OS) {
  // The braces give each case its own scope, as several cases may declare Atts or the same
  // AttrParam.
  OS << "    case " << Number << ": {\n";
  unsigned NumAttrs = emitParameterAttributes(Int, OS);

  if (const auto Attributes = getFunctionAttributes(Int); !Attributes.empty())
    OS << "      const Attribute::AttrKind Atts[] = {" << join(Attributes, ",") << "};\n"
       << "      AS[" << NumAttrs++
       << "] = AttributeSet::get(C, AttributeSet::FunctionIndex, Atts);\n";

  if (NumAttrs != 0)
    OS << "      NumAttrs = " << NumAttrs << ";\n      break;\n";
  else
    OS << "      return AttributeSet();\n";
  OS << "      }\n";
}

} // namespace

/// The distinct attribute sets, numbered from 1 in order of first use.
struct AttributeSets {
  explicit AttributeSets(const std::vector<CodeGenIntrinsic>& Intrinsics) {
    for (const CodeGenIntrinsic& Int : Intrinsics) {
      // The size is read before the insertion, so the first set gets 1. Attributes already present
      // change nothing: sets A, B, A yield the numbers 1 and 2. The keys point into Intrinsics,
      // which must stay in place as long as the map is used.
      Numbers.try_emplace(&Int, Numbers.size() + 1);
      // The numbers go into a table of uint8_t, so the 256th distinct set is refused.
      if (Numbers.size() > MaxAttributeSets)
        Int.fail("exceeds the limit of " + Twine(MaxAttributeSets) + " attribute sets");
      // This counts attributes, not parameters, and so is an upper bound. Three attributes on two
      // parameters give 3; with one element added for the function, AS has four, of which that
      // intrinsic fills at most three.
      MaxArgumentAttributes = std::max(MaxArgumentAttributes, Int.ArgumentAttributes.size());
    }
  }

  std::map<const CodeGenIntrinsic*, unsigned, AttributeComparator> Numbers;
  size_t MaxArgumentAttributes = 0;
};

std::shared_ptr<const AttributeSets> IntrinsicEmitter::computeAttributeSets() const {
  return std::make_shared<const AttributeSets>(Intrinsics);
}

void IntrinsicEmitter::emitAttributeFunction(const AttributeSets& Sets) const {
  OS << "// Add parameter attributes that are not common to all intrinsics.\n"
     << "#ifdef GET_INTRINSIC_ATTRIBUTES\n";
  // The ID type of a target is named with the prefix of the first intrinsic in the list.
  if (ForTarget)
    OS << "static AttributeSet getAttributes(VORNContext &C, "
       << (Intrinsics.empty() ? "" : Intrinsics.front().TargetPrefix) << "Intrinsic::ID id) {\n";
  else
    OS << "AttributeSet Intrinsic::getAttributes(VORNContext &C, ID id) {\n";

  OS << "  static const uint8_t IntrinsicsToAttributesMap[] = {\n";
  // The lookup goes by attributes, not by address, so it succeeds even where another intrinsic is
  // the key.
  for (const CodeGenIntrinsic& Int : Intrinsics)
    OS << "    " << Sets.Numbers.at(&Int) << ", // " << escapeForComment(Int.Name) << "\n";
  OS << "  };\n\n"
     << fillIn(SwitchHead, {{"MaxNumAttrs", Sets.MaxArgumentAttributes + 1},
                            {"FirstID", ForTarget ? "Intrinsic::num_intrinsics" : "1"}});
  // The cases come in the comparator's order, so their numbers need not ascend.
  for (const auto& [Representative, Number] : Sets.Numbers)
    emitCase(*Representative, Number, OS);
  OS << R"(    }
  }
  return AttributeSet::get(C, makeArrayRef(AS, NumAttrs));
}
#endif // GET_INTRINSIC_ATTRIBUTES

)";
}

} // namespace vorn
