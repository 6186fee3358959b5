// printf-style and fixed-width numbers for streams: `OS << format("0x%08x", Mask)`.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <type_traits>

namespace vorn {

/// A format with its arguments, whatever their types.
class format_object_base {
public:
  /// Formats into Buffer. Returns the length of the text if it fits there with its NUL, and
  /// otherwise the size that Buffer needs, which is above Size. A format that the C library refuses
  /// is a fatal error.
  size_t print(char* Buffer, size_t Size) const;

protected:
  explicit format_object_base(const char* Format) : Format(Format) {}
  ~format_object_base() = default;

  virtual int snprint(char* Buffer, size_t Size) const = 0;

  const char* Format;
};

template <typename... ArgTypes>
class format_object final : public format_object_base {
  static_assert((std::is_scalar_v<ArgTypes> && ...), "snprintf takes only numbers and pointers");

public:
  explicit format_object(const char* Format, ArgTypes... Args)
      : format_object_base(Format), Args(Args...) {}

private:
  int snprint(char* Buffer, size_t Size) const override {
    return std::apply(
        [&](ArgTypes... Values) { return std::snprintf(Buffer, Size, Format, Values...); }, Args);
  }

  std::tuple<ArgTypes...> Args;
};

/// Streams as snprintf would print. Nothing checks the arguments against the format.
template <typename... ArgTypes>
format_object<ArgTypes...> format(const char* Format, ArgTypes... Args) {
  return format_object<ArgTypes...>(Format, Args...);
}

/// A number padded to a width; made by the functions below.
struct FormattedNumber {
  uint64_t Bits;
  unsigned Width;
  bool IsHex = false;
  bool UpperCase = false;
  bool HasPrefix = false;
};

/// "0x" and N, padded with zeros to Width characters in all. Zero has no digits of its own.
inline FormattedNumber format_hex(uint64_t N, unsigned Width, bool UpperCase = false) {
  return {.Bits = N, .Width = Width, .IsHex = true, .UpperCase = UpperCase, .HasPrefix = true};
}

/// As format_hex, without the "0x".
inline FormattedNumber format_hex_no_prefix(uint64_t N, unsigned Width, bool UpperCase = false) {
  return {.Bits = N, .Width = Width, .IsHex = true, .UpperCase = UpperCase};
}

/// N with blanks in front, to make Width characters.
inline FormattedNumber format_decimal(int64_t N, unsigned Width) {
  return {.Bits = static_cast<uint64_t>(N), .Width = Width};
}

} // namespace vorn
