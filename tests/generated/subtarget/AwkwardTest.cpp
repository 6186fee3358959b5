// A subtarget whose texts hold quotes, backslashes and comment ends: what the compiler reads back
// is what the description says.

// The names of resources and classes are kept only without NDEBUG.
#undef NDEBUG

#include "MCInstrInfo.h"
#include "TargetSubtargetInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#include "Awkward-instr-info.inc"
#define GET_SUBTARGETINFO_ENUM
#define GET_SUBTARGETINFO_MC_DESC
#include "Awkward-subtarget.inc"

using namespace vorn;
using testing::ElementsAre;
using testing::Pair;

namespace {

// Reads feature, processor, resource and itinerary tables back from the compiled Awkward
// description and compares them with the intended texts and numbers. Keys and descriptions are
// copied into strings first, so that contents are compared and not pointers. The other tests
// create a subtarget from a processor name and a feature string, then look at the features,
// scheduling model and itineraries it selected.
std::vector<std::pair<std::string, std::string>> keysAndTexts(ArrayRef<SubtargetFeatureKV> Rows) {
  std::vector<std::pair<std::string, std::string>> Texts;
  for (const SubtargetFeatureKV& Row : Rows)
    Texts.emplace_back(Row.Key, Row.Desc);
  return Texts;
}

TEST(AwkwardSubtarget, TextsReadBackAsWritten) {
  EXPECT_THAT(keysAndTexts(AwkFeatureKV), ElementsAre(Pair("back\\slash", "ends in a backslash \\"),
                                                      Pair("q\"uote", "Says \"hi\" */ then \\")));
  EXPECT_THAT(keysAndTexts(AwkSubTypeKV),
              ElementsAre(Pair("odd\"one\\", "Select the odd\"one\\ processor"),
                          Pair("plain*/", "Select the plain*/ processor")));
  EXPECT_EQ(std::string(PlainModelProcResources[1].Name), "Port \"0\" \\");
}

TEST(AwkwardSubtarget, ProcessorsAndFeaturesAreFoundByTheirNames) {
  const std::unique_ptr<MCSubtargetInfo> Odd(
      createAwkMCSubtargetInfoImpl({}, "odd\"one\\", "+back\\slash"));
  // The feature string names only the slash feature, so this one has to be switched on by the
  // processor or by the other feature.
  EXPECT_TRUE(Odd->getFeatureBits()[Awk::FeatureQuote]);
  EXPECT_TRUE(Odd->getFeatureBits()[Awk::FeatureSlash]);
  const std::unique_ptr<MCSubtargetInfo> Plain(createAwkMCSubtargetInfoImpl({}, "plain*/", ""));
  // Equal addresses show that the name selected this model itself.
  EXPECT_EQ(&Plain->getSchedModel(), &PlainModel);
}

TEST(AwkwardSubtarget, BypassesWithoutUnitsHaveTheirConstants) {
  const std::unique_ptr<MCSubtargetInfo> Odd(createAwkMCSubtargetInfoImpl({}, "odd\"one\\", ""));
  const InstrItineraryData& Data = Odd->getItineraries();
  const InstrItinerary& Itin = Data.Itineraries[AwkInsts[Awk::ADD].SchedClass];
  std::vector<std::pair<unsigned, unsigned>> Operands;
  // The operand rows form a half-open range, and the same row number indexes both the cycle table
  // and the bypass table.
  for (unsigned Row = Itin.FirstOperandCycle; Row < Itin.LastOperandCycle; ++Row)
    Operands.emplace_back(Data.OperandCycles[Row], Data.ForwardingPaths[Row]);
  // The first operand has cycle 2 and the Forward bypass; the second has cycle 1, and its 0 means
  // no bypass.
  EXPECT_THAT(Operands, ElementsAre(Pair(2u, PipelineBypass::Forward), Pair(1u, 0u)));
}

} // namespace
