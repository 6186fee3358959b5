// The orderings of records that need more than a line. They compare in place and allocate nothing.

#include "vorn/Rundel/Record/Orderings.h"

#include "vorn/ADT/StringExtras.h"

#include <compare>

namespace vorn {
namespace {

/// Splits the leading run of digits, or of other characters, off a name that is not empty.
StringRef takeRun(StringRef& Name) {
  size_t Length = 1;
  while (Length != Name.size() && isDigit(Name[Length]) == isDigit(Name[0]))
    ++Length;
  const StringRef Run = Name.substr(0, Length);
  Name = Name.drop_front(Length);
  return Run;
}

std::strong_ordering compareRuns(StringRef A, StringRef B) {
  if (isDigit(A[0]) && isDigit(B[0]) && A.size() != B.size())
    return A.size() <=> B.size();
  return A.compare(B) <=> 0;
}

} // namespace

bool LessRecordFieldName::operator()(const Record* A, const Record* B) const {
  // Read first, so that A is the one reported when neither record has a name.
  const std::string& NameOfA = A->getValueAsString("Name");
  return NameOfA < B->getValueAsString("Name");
}

bool LessRecordRegister::operator()(const Record* A, const Record* B) const {
  StringRef RestOfA = A->getName();
  StringRef RestOfB = B->getName();

  // The first difference among the runs at even positions, and among those at odd ones.
  std::strong_ordering Even = std::strong_ordering::equal;
  std::strong_ordering Odd = std::strong_ordering::equal;
  for (unsigned Position = 0; !RestOfA.empty() && !RestOfB.empty(); ++Position) {
    const std::strong_ordering Order = compareRuns(takeRun(RestOfA), takeRun(RestOfB));
    std::strong_ordering& First = Position % 2 == 0 ? Even : Odd;
    if (First == 0)
      First = Order;
  }
  if (RestOfA.empty() != RestOfB.empty())
    return RestOfA.empty();
  return (Even != 0 ? Even : Odd) < 0;
}

} // namespace vorn
