// How texts and names of the description are written into generated C++, so that what the compiler
// reads is what the description says. The target model names things with these too.

#pragma once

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

/// `Name` as it is written from outside `Namespace`, which may be empty.
std::string qualify(StringRef Namespace, StringRef Name);

} // namespace vorn
