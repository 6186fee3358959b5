// Many strings written as one character array, each known by its offset.

#include "vorn/Rundel/StringToOffsetTable.h"

namespace vorn {

unsigned StringToOffsetTable::GetOrAddStringOffset(StringRef Str, bool AppendZero) {
  const auto [Entry, IsNew] = Offsets.emplace_second(Str, AggregateString.size());
  if (IsNew) {
    AggregateString.append(Str.data(), Str.size());
    if (AppendZero)
      AggregateString += '\0';
  }
  return Entry->second;
}

void StringToOffsetTable::EmitString(raw_ostream& OS) const {
  constexpr uint64_t LineWidth = 70;
  OS << "    \"";
  uint64_t LineStart = OS.tell();
  for (const char& C : AggregateString) {
    if (OS.tell() - LineStart > LineWidth) {
      OS << "\"\n    \"";
      LineStart = OS.tell();
    }
    OS.write_escaped(StringRef(&C, 1));
  }
  OS << '"';
}

void StringToOffsetTable::EmitCharArray(raw_ostream& OS) const {
  constexpr size_t CharsPerLine = 15;
  OS << ' ';
  size_t Count = 0;
  for (const char& C : AggregateString) {
    OS << (C == '\'' ? " '\\" : " '");
    OS.write_escaped(StringRef(&C, 1)) << "',";
    if (++Count % CharsPerLine == 0)
      OS << "\n ";
  }
  OS << '\n';
}

} // namespace vorn
