// A stream that knows its column, for generators that line text up.

#pragma once

#include "vorn/Support/raw_ostream.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

/// Stands in front of another stream, takes over its buffering, and counts lines and columns from
/// zero. Tab stops are eight columns apart.
class formatted_raw_ostream final : public raw_ostream {
public:
  formatted_raw_ostream() = default;
  explicit formatted_raw_ostream(raw_ostream& Target) { setStream(Target); }
  ~formatted_raw_ostream() override { releaseStream(); }

  void setStream(raw_ostream& Target);
  /// Flushes, and gives the target its buffering back.
  void releaseStream();

  /// Writes blanks up to NewColumn, and always at least one.
  formatted_raw_ostream& PadToColumn(unsigned NewColumn);

  unsigned getColumn() {
    countPending();
    return Column;
  }
  unsigned getLine() {
    countPending();
    return Line;
  }

  raw_ostream& changeColor(Colors Color, bool Bold = false, bool Background = false) override;
  raw_ostream& resetColor() override;
  raw_ostream& reverseColor() override;
  bool is_displayed() const override { return TargetStream->is_displayed(); }

private:
  void write_impl(const char* Data, size_t Size) override;
  uint64_t current_pos() const override { return TargetStream->tell(); }

  void count(StringRef Text);
  void countPending();

  raw_ostream* TargetStream = nullptr;
  unsigned Column = 0;
  unsigned Line = 0;
  /// How many of the buffered bytes Column and Line account for.
  size_t Counted = 0;
};

} // namespace vorn
