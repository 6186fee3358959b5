// Concatenation of texts and numbers that allocates nothing until someone asks for the result.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

class raw_ostream;

/// A tree of pieces, built by operator+: `"no field '" + Name + "' in line " + Twine(Line)`.
///
/// A twine points to its texts and to the temporaries of the expression that built it, so it must
/// be used up within that expression. Take it as `const Twine&`; never keep it in a variable.
class Twine {
public:
  Twine() = default;
  Twine(std::nullptr_t) = delete;
  Twine(const char* Text) : Left(Child::text(Text, TerminatedText)) {
    if (Left.asText().empty())
      Left.Kind = Empty;
  }
  Twine(const std::string& Text) : Left(Child::text(Text, TerminatedText)) {}
  Twine(StringRef Text) : Left(Child::text(Text, PlainText)) {}
  Twine(std::string_view Text) : Twine(StringRef(Text)) {}
  Twine(const SmallVectorImpl<char>& Text) : Twine(StringRef(Text.data(), Text.size())) {}
  Twine(std::same_as<char> auto C) : Left{Character, nullptr, static_cast<uint64_t>(C)} {}

  /// Numbers are written in decimal.
  explicit Twine(long long N) : Left{SignedDecimal, nullptr, static_cast<uint64_t>(N)} {}
  explicit Twine(long N) : Twine(static_cast<long long>(N)) {}
  explicit Twine(int N) : Twine(static_cast<long long>(N)) {}
  explicit Twine(unsigned long long N) : Left{UnsignedDecimal, nullptr, N} {}
  explicit Twine(unsigned long N) : Twine(static_cast<unsigned long long>(N)) {}
  explicit Twine(unsigned N) : Twine(static_cast<unsigned long long>(N)) {}

  Twine(const Twine&) = default;
  Twine& operator=(const Twine&) = delete;

  /// N in lower-case hexadecimal, without a prefix.
  static Twine hex(uint64_t N) { return Twine({Hexadecimal, nullptr, N}, {}); }
  /// The twine that makes every concatenation it takes part in render nothing.
  static Twine null() { return Twine({Null}, {}); }

  Twine concat(const Twine& Suffix) const {
    if (Left.Kind == Null || Suffix.Left.Kind == Null)
      return null();
    if (Left.Kind == Empty)
      return Suffix;
    if (Suffix.Left.Kind == Empty)
      return *this;
    return Twine(asChild(), Suffix.asChild());
  }

  /// Whether the twine has no piece at all. An empty string object or view is still a piece.
  bool isTriviallyEmpty() const { return Left.Kind == Null || Left.Kind == Empty; }

  /// Whether the whole twine is one text that can be viewed without copying.
  bool isSingleStringRef() const {
    return Right.Kind == Empty &&
           (Left.Kind == Empty || Left.Kind == TerminatedText || Left.Kind == PlainText);
  }
  StringRef getSingleStringRef() const {
    assert(isSingleStringRef() && "This cannot be had as a single stringref!");
    return Left.asText();
  }

  std::string str() const;
  /// Appends the text to Out.
  void toVector(SmallVectorImpl<char>& Out) const;
  /// A view of the text, rendered into the empty Buffer if it is not there in one piece.
  StringRef toStringRef(SmallVectorImpl<char>& Buffer) const;
  /// As toStringRef, with a NUL after the last character.
  StringRef toNullTerminatedStringRef(SmallVectorImpl<char>& Buffer) const;
  void print(raw_ostream& OS) const;

private:
  enum NodeKind : uint8_t {
    Null,
    Empty,
    Subtree,
    TerminatedText,
    PlainText,
    Character,
    UnsignedDecimal,
    SignedDecimal,
    Hexadecimal,
  };

  struct Child {
    NodeKind Kind = Empty;
    /// The subtree, or the characters of a text.
    const void* Pointer = nullptr;
    /// The number, the character, or the length of a text.
    uint64_t Value = 0;

    static Child text(StringRef Text, NodeKind Kind) { return {Kind, Text.data(), Text.size()}; }
    StringRef asText() const { return StringRef(static_cast<const char*>(Pointer), Value); }
  };

  Twine(const Child& Left, const Child& Right) : Left(Left), Right(Right) {}

  Child asChild() const { return Right.Kind == Empty ? Left : Child{Subtree, this}; }
  static void printOneChild(raw_ostream& OS, const Child& Piece);

  // Right is never null, and is empty whenever Left is null or empty.
  Child Left;
  Child Right;
};

inline Twine operator+(const Twine& Left, const Twine& Right) { return Left.concat(Right); }

inline raw_ostream& operator<<(raw_ostream& OS, const Twine& Text) {
  Text.print(OS);
  return OS;
}

} // namespace vorn
