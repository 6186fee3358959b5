// The operations of StringRef that std::string_view does not have.

#include "vorn/ADT/StringRef.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"

#include <charconv>
#include <numeric>

namespace vorn {
namespace {

// Splits, compares, measures and converts texts, and parses unsigned integers. The functions are
// independent of one another apart from small helpers for digit runs, signs and radix prefixes.
int signOf(auto Ordering) { return (Ordering > 0) - (Ordering < 0); }

StringRef digitsAt(StringRef Text, size_t Start) {
  size_t End = Start;
  while (End != Text.size() && isDigit(Text[End]))
    ++End;
  return Text.slice(Start, End);
}

/// The radix that the start of Text asks for. Removes the prefix, if there is one.
unsigned GetAutoSenseRadix(StringRef& Text) {
  constexpr std::pair<StringRef, unsigned> Prefixes[] = {
      {"0x", 16}, {"0X", 16}, {"0b", 2}, {"0B", 2}, {"0o", 8}};
  for (const auto& [Prefix, Radix] : Prefixes) {
    if (Text.starts_with(Prefix)) {
      Text = Text.drop_front(Prefix.size());
      return Radix;
    }
  }
  // The leading zero is not removed, so that a lone "0" still has a digit to parse. "010" is read
  // as octal and gives 8.
  return Text.starts_with('0') ? 8 : 10;
}

} // namespace

void StringRef::split(SmallVectorImpl<StringRef>& Out, StringRef Separator, int MaxSplit,
                      bool KeepEmpty) const {
  assert(!Separator.empty() && "an empty separator is found everywhere");
  StringRef Rest = *this;
  // A negative MaxSplit is never reached and so sets no limit. Empty pieces that are dropped still
  // count as cuts.
  for (long Cuts = 0; Cuts != MaxSplit; ++Cuts) {
    const size_t At = Rest.find(Separator);
    if (At == npos)
      break;
    if (KeepEmpty || At != 0)
      Out.push_back(Rest.substr(0, At));
    Rest = Rest.substr(At + Separator.size());
  }
  // What remains after the last cut is a piece too. "a,,b" gives a, an empty piece and b, or only
  // a and b without KeepEmpty.
  if (KeepEmpty || !Rest.empty())
    Out.push_back(Rest);
}

int StringRef::compare_numeric(StringRef Other) const {
  const size_t Shared = std::min(size(), Other.size());
  for (size_t I = 0; I != Shared;) {
    const char Left = data()[I];
    const char Right = Other.data()[I];
    if (!isDigit(Left) || !isDigit(Right)) {
      if (Left != Right)
        return traits_type::lt(Left, Right) ? -1 : 1;
      ++I;
      continue;
    }
    const StringRef LeftRun = digitsAt(*this, I);
    const StringRef RightRun = digitsAt(Other, I);
    // The longer run of digits counts as the larger number, so "a9" comes before "a10". Leading
    // zeros count as digits, which puts "a01" after "a2".
    if (LeftRun.size() != RightRun.size())
      return signOf(LeftRun.size() <=> RightRun.size());
    if (const int Order = LeftRun.compare(RightRun))
      return signOf(Order);
    // Both runs are equal here, so one index still serves both texts.
    I += LeftRun.size();
  }
  return signOf(size() <=> Other.size());
}

unsigned StringRef::edit_distance(StringRef Other, bool AllowReplacements,
                                  unsigned MaxEditDistance) const {
  // Row[X] is the distance from the characters read so far to the first X characters of Other.
  SmallVector<unsigned, 64> Row(Other.size() + 1);
  std::iota(Row.begin(), Row.end(), 0);
  for (const char C : *this) {
    // Row is updated in place. Diagonal keeps the previous row's value to the left of X, which
    // would otherwise be overwritten before it is needed.
    unsigned Diagonal = Row[0]++;
    for (size_t X = 1; X != Row.size(); ++X) {
      unsigned Distance = std::min(Row[X - 1], Row[X]) + 1;
      // Equal characters cost nothing, so the diagonal value is taken over as it is.
      if (C == Other[X - 1])
        Distance = Diagonal;
      else if (AllowReplacements)
        Distance = std::min(Distance, Diagonal + 1);
      Diagonal = std::exchange(Row[X], Distance);
    }
    // The smallest value of a row never falls in later rows, so the result is bound to pass the
    // limit. The value returned then only says so and is not the distance. A limit of 0 means
    // none.
    if (MaxEditDistance != 0 && std::ranges::min(Row) > MaxEditDistance)
      return MaxEditDistance + 1;
  }
  return Row.back();
}

std::string StringRef::lower() const {
  std::string Result = str();
  std::ranges::transform(Result, Result.begin(), toLower);
  return Result;
}

std::string StringRef::upper() const {
  std::string Result = str();
  std::ranges::transform(Result, Result.begin(), toUpper);
  return Result;
}

bool getAsUnsignedInteger(StringRef Text, unsigned Radix, unsigned long long& Result) {
  if (Radix == 0)
    Radix = GetAutoSenseRadix(Text);
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Result, static_cast<int>(Radix));
  // True means failure: no digits, as in an empty text or a bare "0x", a value too large, or
  // characters left over. For "12x" the result is true although Result already holds 12.
  return Error != std::errc() || Stop != End;
}

} // namespace vorn
