// Runs the name lookup and the inlining rules of the attribute example.

#include "Attributes.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Exercises attribute lookup by name, then the rules that decide whether a callee's attributes
// suit its caller and merge them. The two helper templates precede the include so that the rules
// in it can use them.
template <typename Attr>
bool agreeOn(const Function& Caller, const Function& Callee) {
  return Attr::isSet(Caller, Attr::getKind()) == Attr::isSet(Callee, Attr::getKind());
}

// Changes only the caller and never clears an attribute: the result is set if either function had
// it.
template <typename Attr>
void inherit(Function& Caller, const Function& Callee) {
  Attr::set(Caller, Attr::getKind(),
            Attr::isSet(Caller, Attr::getKind()) || Attr::isSet(Callee, Attr::getKind()));
}

#define GET_ATTR_KIND_FROM_NAME
#define GET_ATTR_COMPAT_FUNC
#include "FunctionAttributes-attrs.inc"

TEST(Attributes, OnlyEnumeratedAttributesAreFoundByName) {
  EXPECT_EQ(getAttrKindFromName("guard-stack"), Attribute::GuardStack);
  EXPECT_EQ(getAttrKindFromName("exact-math"), Attribute::None);
}

TEST(Attributes, RulesDecideAndMerge) {
  Function Caller, Callee;
  Callee.addFnAttr(Attribute::GuardStack);
  Callee.addFnAttr("exact-math", "true");
  ASSERT_TRUE(hasCompatibleFnAttrs(Caller, Callee));

  mergeFnAttrs(Caller, Callee);
  EXPECT_TRUE(Caller.hasFnAttribute(Attribute::GuardStack));
  EXPECT_EQ(Caller.getFnAttribute("exact-math").Value, "true");

  // Only the callee has this attribute now, and unlike the two above, that difference makes the
  // pair incompatible.
  Callee.addFnAttr(Attribute::CheckBounds);
  EXPECT_FALSE(hasCompatibleFnAttrs(Caller, Callee));
}

} // namespace
