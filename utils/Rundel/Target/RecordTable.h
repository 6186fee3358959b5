// Facts about records kept by the records' numbers, for those looked up at every node or operand.

#pragma once

#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <vector>

namespace vorn {

/// One `T` for every record, indexed by its number: reading a slot costs a bound check and a load,
/// where a hash map hashes and probes. Slots start as `T()`, and records made later still find
/// theirs, which the table makes on the first write.
template <typename T>
class RecordTable {
public:
  /// Null for a record that has no slot yet, which holds `T()`.
  const T* find(const Record* R) const {
    return R->getID() < Slots.size() ? &Slots[R->getID()] : nullptr;
  }

  T& operator[](const Record* R) {
    if (R->getID() >= Slots.size()) [[unlikely]]
      grow(R);
    return Slots[R->getID()];
  }

  bool empty() const { return Slots.empty(); }

private:
  [[gnu::noinline]] void grow(const Record* R) {
    Slots.resize(std::max(Record::LastID, R->getID() + 1));
  }

  std::vector<T> Slots;
};

} // namespace vorn
