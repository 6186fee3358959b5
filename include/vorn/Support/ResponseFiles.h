// Response files: an argument @name stands for the arguments written in the file of that name.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

namespace vorn {

class StringSaver;

namespace cl {

/// Appends the arguments in `Text` to `Args`; `Saver` keeps their characters. With `MarkEOLs` each
/// newline outside quotes appends a null pointer.
using Tokenizer = void (*)(StringRef Text, StringSaver& Saver, SmallVectorImpl<const char*>& Args,
                           bool MarkEOLs);

/// The tokenizer that splits at white space, except inside single or double quotes. A backslash
/// escapes only a backslash, a quote, a blank or a NUL, and empty quotes yield no argument.
void TokenizeGNUCommandLine(StringRef Text, StringSaver& Saver, SmallVectorImpl<const char*>& Args,
                            bool MarkEOLs = false);

/// Replaces each @name in `Args`, also those that response files bring in, up to a fixed number of
/// files. Names are relative to the current directory. An argument that cannot be replaced stays,
/// and makes the result false.
bool ExpandResponseFiles(StringSaver& Saver, Tokenizer Tokenize, SmallVectorImpl<const char*>& Args,
                         bool MarkEOLs = false);

} // namespace cl
} // namespace vorn
