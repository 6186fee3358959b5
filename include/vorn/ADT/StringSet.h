// A set of texts that owns its copies of them.

#pragma once

#include "vorn/ADT/StringMap.h"

#include <cassert>

namespace vorn {

/// A StringMap without values; the texts are the `first` of its entries.
class StringSet : public StringMap<char> {
public:
  /// Tells whether the text, which must not be empty, was new.
  std::pair<iterator, bool> insert(StringRef Key) {
    assert(!Key.empty());
    return emplace_second(Key);
  }
};

} // namespace vorn
