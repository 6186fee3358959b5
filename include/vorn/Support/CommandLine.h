// Command-line options. Each is a global object that registers itself before main runs; it is
// declared with modifiers, which apply in the order they are written:
//
//   cl::opt<std::string> Log("log", cl::desc("Log file"), cl::value_desc("path"), cl::init("-"));
//   cl::list<std::string> Defines("D", cl::desc("Macro to define"), cl::PrefixFormat);
//   cl::opt<Speed> Pace(cl::desc("Pace:"), cl::values<Speed>({{"slow", Slow, "Take care"},
//                                                             {"fast", Fast, "Hurry"}}));

#pragma once

#include "vorn/Support/CommandLineOption.h"
#include "vorn/Support/CommandLineValues.h"

#include <cassert>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn::cl {

/// Expands the response files among the arguments and hands every argument to its option. Returns
/// only when all of them were accepted: after reporting the bad ones it exits with status 1, and
/// -help and -version exit with status 0 the moment they are met.
void ParseCommandLineOptions(int Argc, const char* const* Argv, const char* Overview = nullptr);

/// Makes -version call `Printer` instead of printing its own text.
void overrideVersionPrinter(void (*Printer)());

/// Makes -version call `Printer` after printing its own text.
void addExtraVersionPrinter(void (*Printer)());

/// Modifier: the value of an option that is not given.
template <class T>
struct initializer {
  T Value;
};

template <class T>
initializer<T> init(T Value) {
  return {std::move(Value)};
}

/// Modifier: the variable in which an option with external storage keeps its value.
template <class T>
struct LocationClass {
  T* Variable;
};

template <class T>
LocationClass<T> location(T& Variable) {
  return {&Variable};
}

/// One choice of an enumeration option.
template <class T>
struct Literal {
  const char* Name;
  T Value;
  const char* Help;
};

/// Modifier: the choices of an enumeration option, in the order of the help.
template <class T>
struct ValuesClass {
  std::vector<Literal<T>> Literals;
};

template <class T>
ValuesClass<T> values(std::vector<Literal<T>> Literals) {
  return {std::move(Literals)};
}

template <class OptionType, class... Modifiers>
void apply(OptionType& Target, const Modifiers&... Mods) {
  (Target.set(Mods), ...);
}

/// An option whose syntax and help lines are those of its value parser.
template <class Parser>
class ParsedOption : public Option {
public:
  using Option::set;

  void set(const ValuesClass<typename Parser::value_type>& Modifier) {
    for (const auto& [Name, Value, Help] : Modifier.Literals)
      ValueParser.addLiteralOption(Name, Value, Help);
  }

  void getExtraOptionNames(SmallVectorImpl<StringRef>& Names) const override {
    ValueParser.getExtraOptionNames(Names);
  }

  size_t getOptionWidth() const override { return ValueParser.getOptionWidth(); }

  void printOptionInfo(raw_ostream& OS, size_t GlobalWidth) const override {
    ValueParser.printOptionInfo(OS, GlobalWidth);
  }

protected:
  Parser ValueParser{*this};

private:
  ValueExpected getValueExpectedFlagDefault() const override {
    return ValueParser.getValueExpectedFlagDefault();
  }
};

/// An option with one value, read as `*Option`, `Option->member` or by conversion.
///
/// With `ExternalStorage` the value lives in the variable given by `cl::location`. If `T` is not
/// the parser's own type, each parsed value is assigned to it, which lets an option act at once.
template <class T, bool ExternalStorage = false, class Parser = parser<T>>
class opt : public ParsedOption<Parser> {
  using ParsedType = typename Parser::value_type;
  static constexpr bool HoldsParsedValue = std::is_same_v<T, ParsedType>;

public:
  template <class... Modifiers>
  explicit opt(const Modifiers&... Mods) {
    if constexpr (!ExternalStorage && std::is_scalar_v<T>)
      DefaultValue = T();
    cl::apply(*this, Mods...);
    this->addArgument();
  }

  const T& getValue() const { return valueOf(*this); }
  operator const T&() const { return getValue(); }
  const T& operator*() const { return getValue(); }
  const T* operator->() const { return &getValue(); }

  using ParsedOption<Parser>::set;

  template <class U>
  void set(const initializer<U>& Modifier) {
    valueOf(*this) = Modifier.Value;
    DefaultValue = getValue();
  }

  void set(LocationClass<T> Modifier) {
    static_assert(ExternalStorage, "cl::location needs an option with external storage");
    if (Storage) {
      this->error("cl::location(x) specified more than once!");
      return;
    }
    Storage = Modifier.Variable;
    if constexpr (HoldsParsedValue)
      DefaultValue = getValue();
  }

  void printOptionValue(raw_ostream& OS, size_t GlobalWidth, bool Force) const override {
    if constexpr (HoldsParsedValue) {
      if (Force || (DefaultValue && *DefaultValue != getValue()))
        this->ValueParser.printOptionDiff(OS, getValue(), DefaultValue, GlobalWidth);
    } else if (Force) {
      this->ValueParser.printOptionNoValue(OS, GlobalWidth);
    }
  }

private:
  static auto& valueOf(auto& Self) {
    if constexpr (ExternalStorage) {
      assert(Self.Storage && "an option with external storage needs a cl::location");
      return *Self.Storage;
    } else {
      return Self.Storage;
    }
  }

  bool handleOccurrence(unsigned /*Position*/, StringRef ArgName, StringRef Text) override {
    auto Value = this->ValueParser.parse(ArgName, Text);
    if (!Value)
      return true;
    valueOf(*this) = std::move(*Value);
    return false;
  }

  std::conditional_t<ExternalStorage, T*, T> Storage{};
  OptionValue<ParsedType> DefaultValue;
};

/// An option that keeps the value of each occurrence, read as `*Option` or by iteration. It may be
/// given any number of times unless a modifier says otherwise.
template <class T, class Parser = parser<T>>
class list : public ParsedOption<Parser> {
public:
  template <class... Modifiers>
  explicit list(const Modifiers&... Mods) {
    cl::apply(*this, AnyNumber, Mods...);
    this->addArgument();
  }

  const std::vector<T>& operator*() const { return Items; }
  const std::vector<T>* operator->() const { return &Items; }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

  /// The index of the argument that gave the item with this index.
  unsigned getPosition(size_t Index) const { return ItemPositions[Index]; }

  void printOptionValue(raw_ostream&, size_t, bool) const override {}

private:
  bool handleOccurrence(unsigned Position, StringRef ArgName, StringRef Text) override {
    auto Value = this->ValueParser.parse(ArgName, Text);
    if (!Value)
      return true;
    Items.push_back(std::move(*Value));
    ItemPositions.push_back(Position);
    return false;
  }

  std::vector<T> Items;
  std::vector<unsigned> ItemPositions;
};

} // namespace vorn::cl
