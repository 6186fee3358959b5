// Column counting. Text is counted when it leaves the buffer, or earlier if someone asks.

#include "vorn/Support/FormattedStream.h"

#include <cstring>
#include <utility>

namespace vorn {

void formatted_raw_ostream::setStream(raw_ostream& Target) {
  releaseStream();
  TargetStream = &Target;
  SetBufferSize(Target.GetBufferSize());
  Target.SetUnbuffered();
}

void formatted_raw_ostream::releaseStream() {
  if (!TargetStream)
    return;
  flush();
  std::exchange(TargetStream, nullptr)->SetBufferSize(GetBufferSize());
}

void formatted_raw_ostream::count(StringRef Text) {
  constexpr unsigned TabWidth = 8;
  // Whole lines are skipped by searching; only the rest is looked at character by character.
  for (size_t Break; (Break = Text.find('\n')) != StringRef::npos;) {
    ++Line;
    Column = 0;
    Text = Text.substr(Break + 1);
  }
  // Generated text seldom holds a tab or a carriage return; without them, the width is the length.
  const auto Holds = [&](char C) { return std::memchr(Text.data(), C, Text.size()) != nullptr; };
  if (Text.empty() || (!Holds('\t') && !Holds('\r'))) {
    Column += Text.size();
    return;
  }
  for (const char C : Text) {
    if (C == '\r')
      Column = 0;
    else
      Column += C == '\t' ? TabWidth - Column % TabWidth : 1;
  }
}

void formatted_raw_ostream::countPending() {
  count(pendingBytes().drop_front(Counted));
  Counted = GetNumBytesInBuffer();
}

void formatted_raw_ostream::write_impl(const char* Data, size_t Size) {
  // Text bypasses the buffer only when that is empty, and then nothing of it has been counted.
  count(StringRef(Data, Size).drop_front(std::exchange(Counted, 0)));
  TargetStream->write(Data, Size);
}

formatted_raw_ostream& formatted_raw_ostream::PadToColumn(unsigned NewColumn) {
  const unsigned Current = getColumn();
  indent(NewColumn > Current ? NewColumn - Current : 1);
  return *this;
}

raw_ostream& formatted_raw_ostream::changeColor(Colors Color, bool Bold, bool Background) {
  flush();
  TargetStream->changeColor(Color, Bold, Background);
  return *this;
}

raw_ostream& formatted_raw_ostream::resetColor() {
  flush();
  TargetStream->resetColor();
  return *this;
}

raw_ostream& formatted_raw_ostream::reverseColor() {
  flush();
  TargetStream->reverseColor();
  return *this;
}

} // namespace vorn
