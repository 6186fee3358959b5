// A SmallVector of characters that is used as text.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

namespace vorn {

/// Text with room for N characters before it allocates. It does not end in a NUL.
template <unsigned N>
class SmallString : public SmallVector<char, N> {
public:
  SmallString() = default;
  SmallString(StringRef Text) { *this += Text; }

  StringRef str() const { return StringRef(this->data(), this->size()); }
  operator StringRef() const { return str(); }

  /// Stores a NUL after the text without counting it.
  const char* c_str() {
    this->push_back('\0');
    this->pop_back();
    return this->data();
  }

  SmallString& operator=(StringRef Text) {
    this->assign(Text.begin(), Text.end());
    return *this;
  }
  SmallString& operator+=(StringRef Text) {
    this->append(Text.begin(), Text.end());
    return *this;
  }
  SmallString& operator+=(char C) {
    this->push_back(C);
    return *this;
  }
};

} // namespace vorn
