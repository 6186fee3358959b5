// Pieces of generated text that several backends write alike.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class Record;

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
  GuardedSection(raw_ostream& OS, StringRef Macro);
  GuardedSection(const GuardedSection&) = delete;
  GuardedSection& operator=(const GuardedSection&) = delete;
  ~GuardedSection();

private:
  raw_ostream& OS;
  std::string Macro;
};

/// Distinct texts, numbered in order of first use.
class NumberedTexts {
public:
  unsigned getIndex(StringRef Text);
  ArrayRef<StringRef> getTexts() const { return Texts; }

private:
  StringMap<unsigned> Indices;
  std::vector<StringRef> Texts; ///< The keys of `Indices`.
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
