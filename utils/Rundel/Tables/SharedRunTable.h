// A table that stores lists of entries and lets them share rows.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/Hashing.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vorn {

/// Consecutive rows of a table.
struct TableRun {
  unsigned Start = 0;
  unsigned Length = 0;
};

/// A list is appended only when it occurs nowhere in the table yet, not even across the ends of
/// earlier lists. Row 0 is the default entry, and takes part.
template <typename Entry>
class SharedRunTable {
public:
  SharedRunTable() { append(Entry()); }

  /// The first run that equals `List`.
  TableRun intern(const std::vector<Entry>& List) {
    const unsigned Length = List.size();
    if (const auto Known = FoundRuns.find(List); Known != FoundRuns.end())
      return {Known->second, Length};
    if (const std::optional<unsigned> Start = search(List)) {
      FoundRuns.emplace(List, *Start);
      return {*Start, Length};
    }
    // This position is not remembered: once appended, the list may also match a little earlier.
    const unsigned Start = Entries.size();
    for (const Entry& Each : List)
      append(Each);
    return {Start, Length};
  }

  ArrayRef<Entry> getEntries() const { return Entries; }

private:
  void append(const Entry& Each) {
    RowsOf[Each].push_back(Entries.size());
    Entries.push_back(Each);
  }

  /// Tries only the places where the rarest entry of the list occurs.
  std::optional<unsigned> search(const std::vector<Entry>& List) {
    if (List.empty())
      return 0;
    const auto Rarest =
        std::ranges::min_element(List, {}, [&](const Entry& Each) { return RowsOf[Each].size(); });
    const unsigned Offset = Rarest - List.begin();
    for (const unsigned Row : RowsOf[*Rarest])
      if (Row >= Offset && Row - Offset + List.size() <= Entries.size() &&
          std::equal(List.begin(), List.end(), Entries.begin() + (Row - Offset)))
        return Row - Offset;
    return std::nullopt;
  }

  std::vector<Entry> Entries;
  std::map<Entry, std::vector<unsigned>> RowsOf;
  std::unordered_map<std::vector<Entry>, unsigned, RangeHash> FoundRuns;
};

} // namespace vorn
