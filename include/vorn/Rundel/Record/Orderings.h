// The orders in which backends list records.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/Record.h"
#include "vorn/Rundel/Record/RecordKeeper.h"

#include <algorithm>
#include <vector>

namespace vorn {

/// By name, with runs of digits compared as numbers: R2 comes before R10.
struct LessRecord {
  bool operator()(const Record* A, const Record* B) const {
    return StringRef(A->getName()).compare_numeric(B->getName()) < 0;
  }
};

/// In order of creation.
struct LessRecordByID {
  bool operator()(const Record* A, const Record* B) const { return A->getID() < B->getID(); }
};

/// By the bytes of the string field "Name".
struct LessRecordFieldName {
  bool operator()(const Record* A, const Record* B) const;
};

/// The order of registers. Names are split into runs of digits and runs of other characters. The
/// name with fewer runs comes first; then the first, third, ... runs decide, and only then the
/// second, fourth, ...: AX < R9 < R10 < R2_HI < R1_LO.
struct LessRecordRegister {
  bool operator()(const Record* A, const Record* B) const;
};

/// The records in one of these orders. Ties stay in the given order.
template <typename Order = LessRecord>
std::vector<Record*> sortRecords(std::vector<Record*> Defs) {
  std::ranges::stable_sort(Defs, Order());
  return Defs;
}

/// The defs derived from a class, in one of these orders.
template <typename Order = LessRecord>
std::vector<Record*> getSortedDefs(const RecordKeeper& Records, StringRef ClassName) {
  return sortRecords<Order>(Records.getAllDerivedDefinitions(ClassName));
}

} // namespace vorn
