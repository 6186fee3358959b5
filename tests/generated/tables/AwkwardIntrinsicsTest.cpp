// Intrinsics whose names end in a backslash or hold a quote or a comment end keep their entries,
// their names and their attributes.

#include "Attributes.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>

// A namespace of its own keeps these tables apart from those of the other intrinsics test.
namespace awkward {
using namespace vorn;
namespace Intrinsic {

enum ID : unsigned {
  not_intrinsic,
#define GET_INTRINSIC_ENUM_VALUES
#include "Awkward-intrinsic.inc"
#undef GET_INTRINSIC_ENUM_VALUES
  ,
  num_intrinsics
};

const char* const Names[] = {
    "",
#define GET_INTRINSIC_NAME_TABLE
#include "Awkward-intrinsic.inc"
#undef GET_INTRINSIC_NAME_TABLE
};

AttributeSet getAttributes(VORNContext& C, ID id);
ID getIntrinsicForGCCBuiltin(const char* TargetPrefix, const char* BuiltinName);
ID getIntrinsicForMSBuiltin(const char* TargetPrefix, const char* BuiltinName);

} // namespace Intrinsic

#define GET_INTRINSIC_ATTRIBUTES
#define GET_VORN_INTRINSIC_FOR_GCC_BUILTIN
#define GET_VORN_INTRINSIC_FOR_MS_BUILTIN
#include "Awkward-intrinsic.inc"

} // namespace awkward

namespace {

using namespace awkward;

TEST(AwkwardIntrinsics, EveryEntryKeepsItsName) {
  ASSERT_EQ(std::size(Intrinsic::Names), 4u);
  EXPECT_STREQ(Intrinsic::Names[Intrinsic::first], "vorn.first\\");
  EXPECT_STREQ(Intrinsic::Names[Intrinsic::second], "vorn.second\"*/");
  EXPECT_STREQ(Intrinsic::Names[Intrinsic::third], "vorn.third");
}

TEST(AwkwardIntrinsics, AttributesStayWithTheirIntrinsic) {
  vorn::VORNContext Context;
  const auto Function = [&](Intrinsic::ID ID) {
    return Intrinsic::getAttributes(Context, ID).ByIndex.at(vorn::AttributeSet::FunctionIndex);
  };
  EXPECT_EQ(Function(Intrinsic::first), Function(Intrinsic::third));
  EXPECT_NE(Function(Intrinsic::second), Function(Intrinsic::third));
}

TEST(AwkwardIntrinsics, BuiltinsAreFoundByTheirNames) {
  EXPECT_EQ(Intrinsic::getIntrinsicForGCCBuiltin("", "__builtin_first\\"), Intrinsic::first);
  EXPECT_EQ(Intrinsic::getIntrinsicForGCCBuiltin("", "__builtin_second\\"), Intrinsic::second);
  EXPECT_EQ(Intrinsic::getIntrinsicForGCCBuiltin("", "__builtin_third"), Intrinsic::third);
}

} // namespace
