// Qualifies the names of template arguments.

#include "vorn/Rundel/Record/MultiClass.h"

#include "vorn/Rundel/Record/Operators.h"

namespace vorn {
namespace {

const Init* prependOwner(const Record& Owner, StringRef Separator, const Init* Name) {
  const Init* Prefix = concatenateStrings(Owner.getNameInit(), StringInit::get(Separator));
  return concatenateStrings(Prefix, Name);
}

} // namespace

const Init* QualifyName(const Record& CurRec, const MultiClass* CurMultiClass, const Init* Name,
                        StringRef Separator) {
  const Init* Qualified = prependOwner(CurRec, Separator, Name);
  if (CurMultiClass && Separator != "::")
    return prependOwner(CurMultiClass->OwnRecord, "::", Qualified);
  return Qualified;
}

const Init* QualifyName(const Record& CurRec, const MultiClass* CurMultiClass, StringRef Name,
                        StringRef Separator) {
  return QualifyName(CurRec, CurMultiClass, StringInit::get(Name), Separator);
}

} // namespace vorn
