// Facts about records, kept by the records' numbers for those looked up at every node or operand.

#pragma once

#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <vector>

namespace vorn {

/// One `T()` for each record to start with: a slot is read with a bound check and a load, where a
/// hash map hashes and probes. A record made later gets its slot on the first write.
template <typename T>
class RecordTable {
public:
  /// Null for a record without a slot yet.
  const T* find(const Record* R) const {
    return R->getID() < Slots.size() ? &Slots[R->getID()] : nullptr;
  }
  T& operator[](const Record* R) {
    if (R->getID() >= Slots.size()) [[unlikely]]
      grow(R->getID() + 1);
    return Slots[R->getID()];
  }
  bool empty() const { return Slots.empty(); }

private:
  /// Out of line, so that the reads and writes of existing slots are inlined.
  [[gnu::noinline]] void grow(unsigned Size) { Slots.resize(std::max(Record::LastID, Size)); }

  std::vector<T> Slots;
};

} // namespace vorn
