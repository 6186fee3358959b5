// The names of the machine value types.

#include "Target/ValueTypes.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <cstdint>

namespace vorn {
namespace {

/// For each number that is no type's, the record it was last read from. Types travel as bare
/// numbers, so this is how the error finds its way back to the description.
const Record* SourceOfUnknownType[MVT::Any + 1];

[[noreturn]] void reportUnknownValueType(const Record* Rec) {
  PrintFatalError(Rec, "Value type '" + Rec->getName() + "' has the Value " +
                           Twine(Rec->getValueAsInt("Value")) + ", which is no machine value type");
}

std::string spell(MVT VT) {
  // Each table lists a run of consecutive numbers.
  static constexpr const char* Scalars[] = {"Other", "i1",  "i8",  "i16", "i32",  "i64",    "i128",
                                            "f16",   "f32", "f64", "f80", "f128", "ppcf128"};
  static constexpr const char* Specials[] = {"x86mmx", "Glue", "isVoid", "Untyped"};
  static constexpr const char* Placeholders[] = {"token", "Metadata", "iPTRAny", "vAny",
                                                 "fAny",  "iAny",     "iPTR",    "Any"};
  if (VT.isVector())
    return "v" + utostr(VT.getVectorNumElements()) + spell(VT.getVectorElementType());
  if (VT.SimpleTy >= MVT::token)
    return Placeholders[VT.SimpleTy - MVT::token];
  if (VT.SimpleTy >= MVT::x86mmx)
    return Specials[VT.SimpleTy - MVT::x86mmx];
  return Scalars[VT.SimpleTy];
}

} // namespace

MVT::SimpleValueType getValueType(const Record* Rec) {
  const int64_t Number = Rec->getValueAsInt("Value");
  if (MVT::isValidNumber(Number))
    return static_cast<MVT::SimpleValueType>(Number);
  if (Number < INT8_MIN || Number > UINT8_MAX)
    reportUnknownValueType(Rec);

  // Type numbers serve as bit positions, so a byte with its sign bit set is moved into the gap.
  const auto Byte = static_cast<MVT::SimpleValueType>(Number);
  const MVT::SimpleValueType VT = Byte < 0 ? MVT::LAST_VALUETYPE : Byte;
  SourceOfUnknownType[VT] = Rec;
  return VT;
}

const std::string& getEnumName(MVT::SimpleValueType VT) {
  // Selectors and their comments ask for these names hundreds of thousands of times.
  static std::string Spelled[MVT::Any + 1];
  if (MVT::isValidNumber(VT)) {
    std::string& Name = Spelled[VT];
    if (Name.empty())
      Name = "MVT::" + spell(VT);
    return Name;
  }
  if (VT < 0 || !SourceOfUnknownType[VT])
    vorn_unreachable("ILLEGAL VALUE TYPE!");
  reportUnknownValueType(SourceOfUnknownType[VT]);
}

std::string getName(MVT::SimpleValueType VT) {
  if (VT == MVT::Other)
    return "UNKNOWN";
  if (VT == MVT::iPTR || VT == MVT::iPTRAny)
    return "TLI.getPointerTy()";
  return getEnumName(VT);
}

} // namespace vorn
