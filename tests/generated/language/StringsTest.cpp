// The text of the string matcher and of the offset tables keeps every byte of its strings.

#include "Samples.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

#include "Strings.inc"

const std::vector<std::string> Samples = makeSamples();

void expectMatchOnlyIfSample(const std::string& Text) {
  size_t Index = Samples.size();
  const bool Found = match(Text, Index);
  EXPECT_EQ(Index, size_t(std::ranges::find(Samples, Text) - Samples.begin())) << Text;
  EXPECT_EQ(Found, Index != Samples.size()) << Text;
}

TEST(StringMatcher, FindsTheSamplesAndNoneOfTheirNeighbours) {
  for (const std::string& Sample : Samples) {
    expectMatchOnlyIfSample(Sample);
    // The last position makes the text one longer.
    for (size_t Position = 0; Position <= Sample.size(); ++Position)
      for (int Byte = 0; Byte != 256; ++Byte)
        expectMatchOnlyIfSample(std::string(Sample).replace(Position, 1, 1, char(Byte)));
  }
}

TEST(OffsetTables, HoldEachSampleAtItsOffset) {
  for (size_t I = 0; I != Samples.size(); ++I) {
    EXPECT_EQ(Literal + StringOffsets[I], Samples[I]);
    EXPECT_EQ(Characters + StringOffsets[I], Samples[I]);
    EXPECT_EQ(reinterpret_cast<const char*>(Sequences) + SequenceOffsets[I], Samples[I]);
  }
}

} // namespace
