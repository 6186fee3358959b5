// How texts and names of the description are written into generated C++, so that what the compiler
// reads is what the description says. The target model names things with these too.

#pragma once

#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"

#include <string>

namespace vorn {

class Record;

/// `Text` as it must be spelled between two `Quote` characters to keep its bytes: a backslash
/// before each backslash and each `Quote`, and escapes for line breaks and the other control bytes
/// but the tab. Nothing else is changed.
std::string escapeForLiteral(StringRef Text, char Quote = '"');

/// `Text` as it may be quoted in a `//` or `/* */` comment without ending it early or spilling into
/// the next line: line breaks become `\n` and `\r`, a `*/` becomes `*\/`, and the backslashes (and
/// blanks) that would end the line, and so join it to the next, are cut off. Other texts are
/// returned as they stand.
std::string escapeForComment(StringRef Text);

/// Whether `Name` can stand in C++ as an identifier: a letter or `_`, then letters, digits and `_`,
/// and no keyword.
bool isCppIdentifier(StringRef Name);

/// Ends the run with an error at `Owner` unless `Name`, which the output uses as an identifier,
/// can be one. `What` says what the name is, as in "register class".
void checkCppIdentifier(StringRef Name, const Record* Owner, const Twine& What);

/// The same for a name that the output writes only in front of more letters, as in
/// `unionMCCodeEmitter`: a keyword is accepted.
void checkCppIdentifierPrefix(StringRef Name, const Record* Owner, const Twine& What);

/// The same for a namespace that the output writes before `::`, which may be nested (`A::B`) or
/// empty. A target's name may be a keyword where it only prefixes, but not where it is also the
/// namespace of its instructions or registers.
void checkCppNamespace(StringRef Namespace, const Record* Owner, const Twine& What);

/// `Name` as it is written from outside `Namespace`, which may be empty.
std::string qualify(StringRef Namespace, StringRef Name);

/// The identifiers that one output declares in one scope (a namespace, an enumeration, the file's
/// anonymous namespace), each with what brought it, so that two that meet are refused instead of
/// being written twice. The names that the output writes itself are entered first, with `reserve`.
class NameScope {
public:
  /// Enters a name of the output's own, such as an enumeration's end or the name of a table;
  /// `What` says what it is, as in "the end of the register enumeration".
  void reserve(StringRef Name, const Twine& What);

  /// Enters `Name`, which `Owner` brings and `What` describes, as in "register class 'GPR'". Ends
  /// the run with an error at `Owner` if the name is already there: "'N' is written for both
  /// <the first> and <What>".
  void declare(StringRef Name, const Record* Owner, const Twine& What);

  /// Whether `Name` has been entered; for a name that is ours to choose.
  bool contains(StringRef Name) const { return Entries.contains(Name); }

private:
  StringMap<std::string> Entries; // name -> what brought it
};

} // namespace vorn
