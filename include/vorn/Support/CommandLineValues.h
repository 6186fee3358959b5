// The value parsers of command-line options. A parser turns the text of a value into its type and
// knows how options of that type look in the help.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/CommandLineOption.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn::cl {

/// The default of an option, if it has one.
template <class T>
using OptionValue = std::optional<T>;

/// What the parsers of booleans, numbers and strings have in common.
class basic_parser_impl {
public:
  /// `ValueName` is what the help calls the value; null for a flag, which needs none.
  basic_parser_impl(const Option& Owner, const char* ValueName)
      : OwnerOption(Owner), ValueName(ValueName) {}

  ValueExpected getValueExpectedFlagDefault() const {
    return ValueName ? ValueRequired : ValueAllowed;
  }
  void getExtraOptionNames(SmallVectorImpl<StringRef>&) const {}

  size_t getOptionWidth() const;
  void printOptionInfo(raw_ostream& OS, size_t GlobalWidth) const;

  /// The value listing of an option whose value has no text.
  void printOptionNoValue(raw_ostream& OS, size_t GlobalWidth) const;

protected:
  const Option& OwnerOption;

private:
  /// "name=<label>", or the name alone for a flag.
  std::string getSyntax() const;

  const char* ValueName;
};

/// What the parsers of all enumerations have in common: the names and descriptions of the literals.
/// They are the values of an option that has a name, and the names of one that has none.
class generic_parser_base {
public:
  explicit generic_parser_base(Option& Owner) : OwnerOption(Owner) {}

  unsigned getNumOptions() const { return Literals.size(); }

  /// The index of the literal called `Name`, or `getNumOptions()`.
  unsigned findOption(StringRef Name) const;

  ValueExpected getValueExpectedFlagDefault() const {
    return OwnerOption.hasName() ? ValueRequired : ValueDisallowed;
  }
  void getExtraOptionNames(SmallVectorImpl<StringRef>& Names) const;

  size_t getOptionWidth() const;
  void printOptionInfo(raw_ostream& OS, size_t GlobalWidth) const;

protected:
  void addLiteral(const char* Name, const char* Help);

  /// The index of the literal that an occurrence names; if it names none, reports that.
  std::optional<unsigned> parseLiteral(StringRef ArgName, StringRef Text) const;

  /// The value listing, given the indices of two literals; `getNumOptions()` stands for none.
  void printGenericOptionDiff(raw_ostream& OS, unsigned Current, unsigned Default,
                              size_t GlobalWidth) const;

private:
  struct OptionInfo {
    StringRef LiteralName;
    StringRef LiteralHelp;
  };

  Option& OwnerOption;
  std::vector<OptionInfo> Literals;
};

/// The parser for values of type `T`; this primary template serves enumerations. In every parser,
/// `parse` returns nothing once it has reported a bad value.
template <class T>
class parser : public generic_parser_base {
  static_assert(std::is_enum_v<T>, "no command-line parser for this type");

public:
  using value_type = T;
  using generic_parser_base::generic_parser_base;

  void addLiteralOption(const char* Name, T Value, const char* Help) {
    addLiteral(Name, Help);
    Values.push_back(Value);
  }

  std::optional<T> parse(StringRef ArgName, StringRef Text) const {
    if (const std::optional<unsigned> Index = parseLiteral(ArgName, Text))
      return Values[*Index];
    return std::nullopt;
  }

  void printOptionDiff(raw_ostream& OS, T Value, const OptionValue<T>& Default,
                       size_t GlobalWidth) const {
    printGenericOptionDiff(OS, indexOf(Value), Default ? indexOf(*Default) : getNumOptions(),
                           GlobalWidth);
  }

private:
  unsigned indexOf(T Value) const { return std::ranges::find(Values, Value) - Values.begin(); }

  std::vector<T> Values; ///< Parallel to the literals.
};

/// Parses a flag; the name alone means true.
template <>
class parser<bool> : public basic_parser_impl {
public:
  using value_type = bool;
  explicit parser(const Option& Owner) : basic_parser_impl(Owner, nullptr) {}

  std::optional<bool> parse(StringRef ArgName, StringRef Text) const;
  void printOptionDiff(raw_ostream& OS, bool Value, const OptionValue<bool>& Default,
                       size_t GlobalWidth) const;
};

/// Parses a number whose prefix (0x, 0b, 0o or 0) tells its base.
template <>
class parser<unsigned> : public basic_parser_impl {
public:
  using value_type = unsigned;
  explicit parser(const Option& Owner) : basic_parser_impl(Owner, "uint") {}

  std::optional<unsigned> parse(StringRef ArgName, StringRef Text) const;
  void printOptionDiff(raw_ostream& OS, unsigned Value, const OptionValue<unsigned>& Default,
                       size_t GlobalWidth) const;
};

/// Takes any text as it is.
template <>
class parser<std::string> : public basic_parser_impl {
public:
  using value_type = std::string;
  explicit parser(const Option& Owner) : basic_parser_impl(Owner, "string") {}

  std::optional<std::string> parse(StringRef /*ArgName*/, StringRef Text) const {
    return Text.str();
  }
  void printOptionDiff(raw_ostream& OS, const std::string& Value,
                       const OptionValue<std::string>& Default, size_t GlobalWidth) const;
};

} // namespace vorn::cl
