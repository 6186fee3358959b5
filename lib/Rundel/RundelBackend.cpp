// The banner that opens generated files.

#include "vorn/Rundel/RundelBackend.h"

#include "vorn/ADT/Twine.h"

#include <cassert>
#include <string>

namespace vorn {
namespace {

constexpr size_t MAX_LINE_LEN = 80;

void printLine(raw_ostream& OS, const Twine& Prefix, char Fill, StringRef Suffix) {
  std::string Line = Prefix.str();
  assert(Line.size() + Suffix.size() <= MAX_LINE_LEN && "header line exceeds max limit");
  Line.resize(MAX_LINE_LEN - Suffix.size(), Fill);
  OS << Line << Suffix << '\n';
}

/// Writes `Text` inside the frame, on as many lines as it needs and at least one.
void printFramed(raw_ostream& OS, StringRef Text) {
  const StringRef Left = "|* ";
  const StringRef Right = " *|";
  const size_t Width = MAX_LINE_LEN - Left.size() - Right.size();
  do {
    printLine(OS, Twine(Left) + Text.substr(0, Width), ' ', Right);
    Text = Text.substr(Width);
  } while (!Text.empty());
}

} // namespace

void emitSourceFileHeader(StringRef Desc, raw_ostream& OS) {
  printLine(OS, "/*===- Rundel'erated file ", '-', "*- C++ -*-===*\\");
  printFramed(OS, "");
  printFramed(OS, Desc);
  printFramed(OS, "");
  printFramed(OS, "Automatically generated file, do not edit!");
  printFramed(OS, "");
  printLine(OS, "\\*===", '-', "===*/");
  OS << '\n';
}

} // namespace vorn
