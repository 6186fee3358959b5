// What all command-line options have in common: their settings, their category and the interface
// through which the parse and the help reach them. To declare one, include CommandLine.h.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"

#include <cstddef>

namespace vorn {

class raw_ostream;

namespace cl {

/// How often an option may be given.
enum OccurrencesFlag {
  AtMostOnce,
  AnyNumber,
  ExactlyOnce,
  AtLeastOnce,
  ConsumeAfter, ///< Takes all that follows the required positional arguments.
};

/// Whether an option takes a value.
enum ValueExpected {
  ValueExpectedUnset, ///< The option's parser decides.
  ValueAllowed,       ///< Only as -name=value.
  ValueRequired,      ///< As -name=value, or in the next argument.
  ValueDisallowed,
};

/// Which help texts list an option.
enum OptionHidden { Shown, HiddenFromHelp, NeverShown };

/// How an option is written.
enum FormattingFlags {
  PlainFormat,
  PositionalFormat, ///< The value alone.
  PrefixFormat,     ///< The value may follow the name directly, as in -Idirectory.
  Grouping,         ///< Several names may share a dash, as in -abc.
};

/// Settings that may be combined.
enum SpecialFlags {
  SplitAtCommas = 1,     ///< Each piece of the value is an occurrence of its own.
  EatsFollowingArgs = 2, ///< A named positional option that also takes what looks like options.
  CatchUnknown = 4,      ///< Receives the arguments that no option recognises.
};

/// A heading of the help text. It registers itself, and must live as long as the process.
class OptionCategory {
public:
  explicit OptionCategory(const char* Name, const char* Description = nullptr)
      : CategoryName(Name), CategoryDescription(Description) {
    registerCategory();
  }

  const char* getName() const { return CategoryName; }

  /// May be null.
  const char* getDescription() const { return CategoryDescription; }

private:
  void registerCategory() const;

  const char* CategoryName;
  const char* CategoryDescription;
};

/// The category of every option that names none.
extern const OptionCategory GeneralCategory;

/// Modifier: the help text.
struct desc {
  explicit desc(StringRef Text) : Text(Text) {}
  StringRef Text;
};

/// Modifier: what the help calls the value.
struct value_desc {
  explicit value_desc(StringRef Label) : Label(Label) {}
  StringRef Label;
};

/// Modifier: the heading under which the help lists the option.
struct cat {
  explicit cat(const OptionCategory& Category) : Category(&Category) {}
  const OptionCategory* Category;
};

/// A command-line option. The registry points to it, so it must outlive the parse.
class Option {
public:
  Option(const Option&) = delete;
  Option& operator=(const Option&) = delete;
  virtual ~Option() = default;

  /// The name without its dash. Empty for most positional options, and for an enumeration whose
  /// literals are the names.
  StringRef getName() const { return Name; }
  bool hasName() const { return !Name.empty(); }
  StringRef getHelpText() const { return HelpText; }
  StringRef getValueLabel() const { return ValueLabel; }
  const OptionCategory* getCategory() const { return Category; }

  OccurrencesFlag getOccurrencesFlag() const { return Occurrences; }
  OptionHidden getVisibility() const { return Visibility; }
  FormattingFlags getFormatting() const { return Formatting; }
  bool hasFlag(SpecialFlags Flag) const { return (Special & Flag) != 0; }
  ValueExpected getValueExpectedFlag() const {
    return Expectation != ValueExpectedUnset ? Expectation : getValueExpectedFlagDefault();
  }

  bool isRequired() const { return Occurrences == ExactlyOnce || Occurrences == AtLeastOnce; }
  bool isRepeatable() const { return Occurrences == AnyNumber || Occurrences == AtLeastOnce; }

  int getOccurrenceCount() const { return OccurrenceCount; }

  /// The argument index of the last occurrence.
  unsigned getLastPosition() const { return LastPosition; }

  /// If not 0, the number of values that each occurrence takes.
  unsigned getExtraValues() const { return ExtraValues; }
  void setExtraValues(unsigned Count) { ExtraValues = Count; }

  /// Names the option, or renames it in the registry.
  void setArgStr(StringRef NewName);

  /// The modifiers that every option accepts.
  void set(const char* NewName) { setArgStr(NewName); }
  void set(desc Modifier) { HelpText = Modifier.Text; }
  void set(value_desc Modifier) { ValueLabel = Modifier.Label; }
  void set(cat Modifier) { Category = Modifier.Category; }
  void set(OccurrencesFlag Flag) { Occurrences = Flag; }
  void set(ValueExpected Flag) { Expectation = Flag; }
  void set(OptionHidden Flag) { Visibility = Flag; }
  void set(FormattingFlags Flag) { Formatting = Flag; }
  void set(SpecialFlags Flag) { Special |= Flag; }

  /// Counts an occurrence under the name `ArgName` and stores its value; true on error. With
  /// `MultiArg` it is a further value of the previous occurrence.
  bool addOccurrence(unsigned Position, StringRef ArgName, StringRef Value, bool MultiArg = false);

  /// Prints an error about this option, calling it `ArgName` or by its own name. Returns true.
  bool error(const Twine& Message, StringRef ArgName) const;
  bool error(const Twine& Message) const { return error(Message, Name); }

  /// Appends the names other than its own under which the option answers.
  virtual void getExtraOptionNames(SmallVectorImpl<StringRef>& Names) const = 0;

  /// The first column in which the help text of this option could start.
  virtual size_t getOptionWidth() const = 0;

  /// Prints the help lines, with the help text in column `GlobalWidth`.
  virtual void printOptionInfo(raw_ostream& OS, size_t GlobalWidth) const = 0;

  /// Prints the current value beside the default, if they differ or `Force` is set.
  virtual void printOptionValue(raw_ostream& OS, size_t GlobalWidth, bool Force) const = 0;

protected:
  Option() = default;

  /// Enters the option into the registry, once its modifiers have been applied.
  void addArgument();

private:
  /// Parses and stores a value; true on error.
  virtual bool handleOccurrence(unsigned Position, StringRef ArgName, StringRef Value) = 0;
  virtual ValueExpected getValueExpectedFlagDefault() const = 0;

  int OccurrenceCount = 0;
  OccurrencesFlag Occurrences = AtMostOnce;
  ValueExpected Expectation = ValueExpectedUnset;
  OptionHidden Visibility = Shown;
  FormattingFlags Formatting = PlainFormat;
  unsigned Special = 0;
  unsigned LastPosition = 0;
  unsigned ExtraValues = 0;
  StringRef Name;
  StringRef HelpText;
  StringRef ValueLabel;
  const OptionCategory* Category = &GeneralCategory;
  bool Registered = false;
};

/// Makes `Name` select `Owner`, unless that has a name of its own.
void AddLiteralOption(Option& Owner, const char* Name);

} // namespace cl
} // namespace vorn
