// Writes a matcher tree as a table of bytes for the consumer's interpreter.

#pragma once

namespace vorn {

class CodeGenDAGPatterns;
class Matcher;
class raw_ostream;

/// Writes the function `SelectCode`, which holds the table, and the functions that the table refers
/// to. `TheMatcher` is null for a target without patterns.
void EmitMatcherTable(const Matcher* TheMatcher, const CodeGenDAGPatterns& CGP, raw_ostream& OS);

} // namespace vorn
