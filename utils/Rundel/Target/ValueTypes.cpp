// The names of the machine value types.

#include "Target/ValueTypes.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

namespace vorn {
namespace {

std::string spell(MVT VT) {
  // Each table lists a run of consecutive numbers.
  static constexpr const char* Scalars[] = {"Other", "i1",  "i8",  "i16", "i32",  "i64",    "i128",
                                            "f16",   "f32", "f64", "f80", "f128", "ppcf128"};
  static constexpr const char* Specials[] = {"x86mmx", "Glue", "isVoid", "Untyped"};
  static constexpr const char* Placeholders[] = {"token", "Metadata", "iPTRAny", "vAny",
                                                 "fAny",  "iAny",     "iPTR",    "Any"};
  if (!MVT::isValidNumber(VT.SimpleTy))
    vorn_unreachable("ILLEGAL VALUE TYPE!");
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
  if (!MVT::isValidNumber(Number))
    PrintFatalError(Rec->getLoc(), "Value type '" + Rec->getName() + "' has the Value " +
                                       Twine(Number) + ", which is no machine value type");
  return static_cast<MVT::SimpleValueType>(Number);
}

std::string getEnumName(MVT::SimpleValueType VT) { return "MVT::" + spell(VT); }

std::string getName(MVT::SimpleValueType VT) {
  if (VT == MVT::Other)
    return "UNKNOWN";
  if (VT == MVT::iPTR || VT == MVT::iPTRAny)
    return "TLI.getPointerTy()";
  return getEnumName(VT);
}

} // namespace vorn
