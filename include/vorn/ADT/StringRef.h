// The view of characters that all text passes through.

#pragma once

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

template <typename T>
class SmallVectorImpl;

/// Characters that someone else owns. They need not end in a NUL and may hold one.
///
/// This is a std::string_view, with all of its searches and comparisons, except that positions past
/// the end are clamped, indexing is checked, and the backward set searches take an exclusive limit.
class StringRef : public std::string_view {
public:
  constexpr StringRef() = default;
  StringRef(std::nullptr_t) = delete;
  constexpr StringRef(std::string_view View) : std::string_view(View) {}
  StringRef(const std::string& Text) : std::string_view(Text) {}
  constexpr StringRef(const char* Text) : std::string_view(Text, lengthOf(Text)) {}
  constexpr StringRef(const char* Data, size_t Length) : std::string_view(Data, Length) {
    assert((Data || !Length) &&
           "StringRef cannot be built from a NULL argument with non-null length");
  }

  std::string str() const { return std::string(begin(), end()); }

  constexpr char operator[](size_t Index) const {
    assert(Index < size() && "Invalid index!");
    return data()[Index];
  }

  /// At most Count characters from Start on; empty when Start is past the end.
  [[nodiscard]] constexpr StringRef substr(size_t Start, size_t Count = npos) const {
    Start = std::min(Start, size());
    return StringRef(data() + Start, std::min(Count, size() - Start));
  }
  /// The characters of [Start, End) that exist.
  [[nodiscard]] constexpr StringRef slice(size_t Start, size_t End) const {
    return substr(Start, std::max(Start, End) - Start);
  }
  [[nodiscard]] constexpr StringRef drop_front(size_t Count = 1) const {
    assert(Count <= size() && "Dropping more elements than exist");
    return substr(Count);
  }
  [[nodiscard]] constexpr StringRef drop_back(size_t Count = 1) const {
    assert(Count <= size() && "Dropping more elements than exist");
    return substr(0, size() - Count);
  }
  /// The text without the leading and trailing characters that are in Set.
  [[nodiscard]] StringRef trim(StringRef Set) const {
    return slice(find_first_not_of(Set), find_last_not_of(Set) + 1);
  }

  constexpr bool contains(char C) const { return find(C) != npos; }
  constexpr bool contains(StringRef Needle) const { return find(Needle) != npos; }

  /// The last position below Limit whose character is in Set, or npos.
  size_t find_last_of(StringRef Set, size_t Limit = npos) const {
    return std::string_view(substr(0, Limit)).find_last_of(Set);
  }
  /// The last position below Limit whose character is not in Set, or npos.
  size_t find_last_not_of(StringRef Set, size_t Limit = npos) const {
    return std::string_view(substr(0, Limit)).find_last_not_of(Set);
  }

  /// The text before and after the first Separator; the whole text and nothing when there is none.
  [[nodiscard]] std::pair<StringRef, StringRef> split(char Separator) const {
    const size_t At = find(Separator);
    if (At == npos)
      return {*this, StringRef()};
    return {substr(0, At), substr(At + 1)};
  }
  /// Appends the pieces between separators to Out, cutting at most MaxSplit times (negative: no
  /// limit). The separator must not be empty.
  void split(SmallVectorImpl<StringRef>& Out, StringRef Separator, int MaxSplit = -1,
             bool KeepEmpty = true) const;
  void split(SmallVectorImpl<StringRef>& Out, char Separator, int MaxSplit = -1,
             bool KeepEmpty = true) const {
    split(Out, StringRef(&Separator, 1), MaxSplit, KeepEmpty);
  }

  /// Returns -1, 0 or +1, putting "R2" before "R10": of two runs of digits the longer is the
  /// greater, leading zeros included.
  int compare_numeric(StringRef Other) const;

  /// The fewest insertions, deletions and (if allowed) replacements that lead to Other. Gives up
  /// with MaxEditDistance + 1 once that many are certain; 0 means no limit.
  unsigned edit_distance(StringRef Other, bool AllowReplacements = true,
                         unsigned MaxEditDistance = 0) const;

  /// A copy with the ASCII letters in lower case.
  [[nodiscard]] std::string lower() const;
  /// A copy with the ASCII letters in upper case.
  [[nodiscard]] std::string upper() const;

  /// As getAsUnsignedInteger, but also fails when the value does not fit T. True means failure.
  template <std::unsigned_integral T>
  bool getAsInteger(unsigned Radix, T& Result) const;

private:
  static constexpr size_t lengthOf(const char* Text) {
    assert(Text && "StringRef cannot be built from a NULL argument");
    return traits_type::length(Text);
  }
};

/// Parses the whole of Text as a number without a sign and returns true on failure. Radix 0 takes
/// the radix from a prefix: "0x", "0X", "0b", "0B", "0o", or a leading zero for octal.
bool getAsUnsignedInteger(StringRef Text, unsigned Radix, unsigned long long& Result);

template <std::unsigned_integral T>
bool StringRef::getAsInteger(unsigned Radix, T& Result) const {
  unsigned long long Wide = 0;
  if (getAsUnsignedInteger(*this, Radix, Wide) || Wide > std::numeric_limits<T>::max())
    return true;
  Result = static_cast<T>(Wide);
  return false;
}

} // namespace vorn

template <>
struct std::hash<vorn::StringRef> : std::hash<std::string_view> {};

template <>
inline constexpr bool std::ranges::enable_borrowed_range<vorn::StringRef> = true;
