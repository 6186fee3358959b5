// Writes a matcher tree as a table of bytes for the consumer's interpreter.

#pragma once

#include "vorn/ADT/StringRef.h"

namespace vorn {

class CodeGenDAGPatterns;
class Matcher;
class raw_ostream;

/// Writes the function `SelectCode`, which holds the table, and the functions that the table refers
/// to. `TheMatcher` is null for a target without patterns. `Heading` is written first, once the
/// table is laid out and known to fit.
void EmitMatcherTable(const Matcher* TheMatcher, const CodeGenDAGPatterns& CGP, raw_ostream& OS,
                      StringRef Heading = "");

} // namespace vorn
