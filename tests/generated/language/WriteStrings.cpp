// Prints a string matcher and each kind of offset table for the samples.

#include "Samples.h"
#include "SequenceToOffsetTable.h"
#include "vorn/Rundel/StringMatcher.h"
#include "vorn/Rundel/StringToOffsetTable.h"
#include "vorn/Support/raw_ostream.h"

#include <string>
#include <vector>

using namespace vorn;

namespace {

// Prints C++ source to standard output: a function that finds a string's index, then three
// character arrays with the offsets of the strings in them. StringsTest.cpp includes such text and
// checks it against its own call of `makeSamples()`. The samples come out of a set in sorted
// order, so an index means the same string on both sides.
void emitMatcher(const std::vector<std::string>& Samples, raw_ostream& OS) {
  std::vector<StringMatcher::StringPair> Matches;
  // `Matches.size()` is read before the pair is added, so the first sample gets index 0. A text
  // that matches nothing reaches the final `return false` with `Index` unchanged.
  for (const std::string& Sample : Samples)
    Matches.emplace_back(Sample, "Index = " + std::to_string(Matches.size()) + ";\nreturn true;");
  OS << "bool match(std::string_view Text, size_t& Index) {\n";
  StringMatcher("Text", Matches, OS).Emit();
  OS << "  return false;\n}\n";
}

void emitStringTable(const std::vector<std::string>& Samples, raw_ostream& OS) {
  StringToOffsetTable Table;
  OS << "const unsigned StringOffsets[] = {";
  // This table gives an offset as soon as a string is added, so one loop both fills it and prints
  // the offsets. The characters can only follow once the loop is done.
  for (const std::string& Sample : Samples)
    OS << Table.GetOrAddStringOffset(Sample) << ", ";
  OS << "};\nconst char Characters[] = {\n";
  Table.EmitCharArray(OS);
  OS << "};\nconst char Literal[] =\n";
  Table.EmitString(OS);
  OS << ";\n";
}

void emitSequenceTable(const std::vector<std::string>& Samples, raw_ostream& OS) {
  SequenceToOffsetTable<std::string> Table;
  // Here the samples are all added before `layout()` places them, and offsets are asked for only
  // afterwards.
  for (const std::string& Sample : Samples)
    Table.add(Sample);
  Table.layout();
  OS << "const unsigned SequenceOffsets[] = {";
  for (const std::string& Sample : Samples)
    OS << Table.get(Sample) << ", ";
  OS << "};\nconst unsigned char Sequences[" << Table.size() << "] = {\n";
  Table.emit(OS, printChar);
  OS << "};\n";
}

} // namespace

int main() {
  const std::vector<std::string> Samples = makeSamples();
  emitMatcher(Samples, outs());
  emitStringTable(Samples, outs());
  emitSequenceTable(Samples, outs());
}
