// Pieces of generated text that several backends write alike.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

#include <concepts>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorn {

class Record;

/// How a backend's sections depart from the form that `GuardedSection` shows.
struct SectionStyle {
  bool EmptyLineBefore = false;
  bool EmptyLineAfterOpening = false;
  StringRef Closing = {}; ///< If given, all that is written at the end.
};

/// Encloses what is written during its lifetime in a section that the consumer selects, once, by
/// defining a macro:
///
///     #ifdef MACRO
///     #undef MACRO
///     ...
///     #endif // MACRO
///     (an empty line)
class GuardedSection {
public:
  GuardedSection(raw_ostream& OS, StringRef Macro, const SectionStyle& Style = {});
  GuardedSection(const GuardedSection&) = delete;
  GuardedSection& operator=(const GuardedSection&) = delete;
  ~GuardedSection();

private:
  raw_ostream& OS;
  std::string Closing;
};

/// A name in a fixed text, and the text or the number that takes its place.
struct Placeholder {
  Placeholder(StringRef Name, StringRef Text) : Name(Name), Text(Text.str()) {}
  Placeholder(StringRef Name, std::integral auto Number)
      : Name(Name), Text(std::to_string(Number)) {}

  StringRef Name;
  std::string Text;
};

/// `Fixed` with each `@Name@` replaced, so that a raw string can look like the code it stands for:
///
///     OS << fillIn("struct @Class@ { @Class@(); };", {{"Class", ClassName}});
///
/// What is filled in is not searched again. For the rows of large tables, use the stream itself.
std::string fillIn(StringRef Fixed, std::initializer_list<Placeholder> Placeholders);

/// "0x" and the value in upper-case hexadecimal.
std::string toHexLiteral(uint64_t Value);

/// Writes numbers as array elements, each with `Suffix`. Every `PerLine` of them start a new line.
void emitWrappedNumbers(ArrayRef<unsigned> Numbers, size_t PerLine, StringRef Suffix,
                        raw_ostream& OS);

/// Distinct objects, numbered from 0 in order of first use.
template <typename T>
class NumberedObjects {
public:
  unsigned getIndex(const T* Object) {
    const auto [Entry, IsNew] = Indices.try_emplace(Object, Objects.size());
    if (IsNew)
      Objects.push_back(Object);
    return Entry->second;
  }
  ArrayRef<const T*> getObjects() const { return Objects; }

private:
  DenseMap<const T*, unsigned> Indices;
  std::vector<const T*> Objects;
};

/// The same for texts, which are told apart by their content. Texts may be long, such as the
/// bodies of decoders, so they are hashed a word at a time.
class NumberedTexts {
public:
  unsigned getIndex(StringRef Text);
  ArrayRef<StringRef> getTexts() const { return Texts; }

private:
  DenseMap<std::string_view, unsigned> Indices; ///< Keys view `Storage`.
  std::deque<std::string> Storage;              ///< Never moves a text.
  std::vector<StringRef> Texts;
};

/// The name of the narrowest unsigned type that holds `Range`.
const char* getMinimalTypeForRange(uint64_t Range);

/// One item of an "AssemblerCondString": a feature that must be on, or with "!" off.
struct FeatureTest {
  StringRef Feature;
  bool IsNegated;
};

/// Splits a condition at its commas; one may trail. An empty name is a fatal error at `Owner`.
std::vector<FeatureTest> parseFeatureTests(StringRef Condition, const Record* Owner);

} // namespace vorn
