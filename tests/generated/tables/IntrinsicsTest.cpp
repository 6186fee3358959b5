// Reads the tables of random intrinsics back and compares them with what their names spell out.

#include "Attributes.h"

#include <gtest/gtest.h>
#include <sstream>

namespace vorn {
namespace Intrinsic {

// Reads the generated intrinsic tables back and compares them with the intrinsic names, which
// spell out each signature, overloading and attribute set. An ID indexes the name table,
// SignatureDecoder turns the encoded signature into text, and spell does the same for the
// attributes; the joined text must equal the part of the name after its first space. Further tests
// look builtins up by target prefix and check an intrinsic of a target, whose IDs continue after
// the common ones.
enum ID : unsigned {
  not_intrinsic,
#define GET_INTRINSIC_ENUM_VALUES
#include "Seeded-intrinsic.inc"
#undef GET_INTRINSIC_ENUM_VALUES
  ,
  num_intrinsics
};

// The empty name belongs to not_intrinsic, so that an ID is its own index.
const char* const Names[] = {
    "",
#define GET_INTRINSIC_NAME_TABLE
#include "Seeded-intrinsic.inc"
#undef GET_INTRINSIC_NAME_TABLE
};

// The included section is the whole body of the function.
bool isOverloaded(ID id){
#define GET_INTRINSIC_OVERLOAD_TABLE
#include "Seeded-intrinsic.inc"
#undef GET_INTRINSIC_OVERLOAD_TABLE
}

AttributeSet getAttributes(VORNContext& C, ID id);
ID getIntrinsicForGCCBuiltin(const char* TargetPrefix, const char* BuiltinName);
ID getIntrinsicForMSBuiltin(const char* TargetPrefix, const char* BuiltinName);

} // namespace Intrinsic

namespace rv32Intrinsic {
enum ID : unsigned {
  // Makes the first target intrinsic equal to num_intrinsics, so the two ranges of IDs do not
  // overlap.
  last_common_intrinsic = Intrinsic::num_intrinsics - 1,
#define GET_INTRINSIC_ENUM_VALUES
#include "Builtins-tgt-intrinsic.inc"
#undef GET_INTRINSIC_ENUM_VALUES
};
} // namespace rv32Intrinsic

#define GET_INTRINSIC_ATTRIBUTES
#include "Builtins-tgt-intrinsic.inc"
#define GET_INTRINSIC_GENERATOR_GLOBAL
#define GET_VORN_INTRINSIC_FOR_GCC_BUILTIN
#define GET_VORN_INTRINSIC_FOR_MS_BUILTIN
#include "Seeded-intrinsic.inc"

} // namespace vorn

using namespace vorn;

namespace {

// Expands one signature into a list of codes and reads them from front to back. Reading moves Next
// forward for good, so decode works once per object.
class SignatureDecoder {
public:
  explicit SignatureDecoder(Intrinsic::ID ID) {
    // The table has no entry for not_intrinsic, so ID 1 is at position 0.
    const unsigned Word = IIT_Table[ID - 1];
    // A set top bit means that the rest is an offset into the long table: 0x80000005 starts at 5.
    // The copy runs to the end of that table, and decoding stops at the signature's own 0.
    if (Word >> 31)
      Codes.assign(IIT_LongEncodingTable + (Word << 1 >> 1), std::end(IIT_LongEncodingTable));
    else
      for (uint64_t Rest = Word; Codes.size() <= 8; Rest >>= 4)
        Codes.push_back(Rest & 0xF);
  }

  std::string decode() {
    unsigned NumResults = 1;
    // A leading 0 means no result, as 0 - 19 is raised to 0; 21 to 24 announce two to five
    // results. Any other code is left unread, since it already begins the single result type.
    if (peek() == 0 || (peek() >= 21 && peek() <= 24))
      NumResults = std::max<int>(take() - 19, 0);

    std::string Text = "(";
    for (unsigned I = 0; I != NumResults; ++I)
      Text += (I ? "," : "") + type();
    Text += ") (";
    for (unsigned I = 0; peek() != 0; ++I)
      Text += (I ? "," : "") + type();
    return Text + ")";
  }

private:
  using Spellings = std::map<int, std::string>;

  int peek() const { return Codes.at(Next); }
  int take() { return Codes.at(Next++); }

  // Reads one type, calling itself for the type inside a vector or pointer, so it may consume
  // several codes. A code or kind missing from the maps makes at() throw.
  std::string type() {
    static const Spellings Leaves = {{1, "i1"},      {2, "i8"},     {3, "i16"},       {4, "i32"},
                                     {5, "i64"},     {6, "f16"},    {7, "f32"},       {8, "f64"},
                                     {17, "x86mmx"}, {18, "token"}, {19, "Metadata"}, {20, "Other"},
                                     {29, "isVoid"}, {34, "i128"}};
    static const Spellings BeforeType = {{28, "v1"},    {9, "v2"},    {10, "v4"},  {11, "v8"},
                                         {12, "v16"},   {13, "v32"},  {16, "v64"}, {35, "v512"},
                                         {36, "v1024"}, {14, "ptr0:"}};
    static const Spellings BeforeReference = {{15, ""},         {25, "wide:"}, {26, "narrow:"},
                                              {30, "half:"},    {31, "like:"}, {32, "to:"},
                                              {33, "pointers:"}};
    static const Spellings Kinds = {
        {0, "Any"}, {1, "iAny"}, {2, "fAny"}, {3, "vAny"}, {4, "iPTRAny"}};

    const int Code = take();
    if (Leaves.contains(Code))
      return Leaves.at(Code);
    if (BeforeType.contains(Code))
      return BeforeType.at(Code) + type();
    const int Operand = take();
    // The operand is the address space: 27, 3, 2 reads as "ptr3:i8".
    if (Code == 27)
      return "ptr" + std::to_string(Operand) + ":" + type();
    // The operand packs a kind in its low three bits and an argument number above them: 15, 10
    // gives "fAny1". Code 31 is followed by a further type, so 31, 8, 4 gives "like:Any1:i32".
    return BeforeReference.at(Code) + Kinds.at(Operand % 8) + std::to_string(Operand / 8) +
           (Code == 31 ? ":" + type() : "");
  }

  std::vector<unsigned char> Codes;
  size_t Next = 0;
};

// Function attributes stand alone, while others carry their index, as in "1=NoCapture".
std::string spell(const AttributeSet& Attributes) {
  static const std::map<Attribute::AttrKind, std::string> Names = {
      {Attribute::ArgMemOnly, "ArgMemOnly"}, {Attribute::Convergent, "Convergent"},
      {Attribute::NoCapture, "NoCapture"},   {Attribute::NoDuplicate, "NoDuplicate"},
      {Attribute::NoReturn, "NoReturn"},     {Attribute::NoUnwind, "NoUnwind"},
      {Attribute::ReadNone, "ReadNone"},     {Attribute::ReadOnly, "ReadOnly"}};
  std::string Text;
  for (const auto& [Index, Kinds] : Attributes.ByIndex)
    for (const Attribute::AttrKind Kind : Kinds)
      Text += (Text.empty() ? "" : ",") +
              (Index == AttributeSet::FunctionIndex ? "" : std::to_string(Index) + "=") +
              Names.at(Kind);
  return "(" + Text + ")";
}

TEST(Intrinsics, TablesAgreeWithTheNames) {
  ASSERT_EQ(std::size(Intrinsic::Names), Intrinsic::num_intrinsics);
  // Comparing as StringRef orders the names by content; plain pointers would be ordered by
  // address.
  EXPECT_TRUE(std::ranges::is_sorted(Intrinsic::Names, std::less<StringRef>()));

  VORNContext Context;
  for (unsigned Number = 1; Number != Intrinsic::num_intrinsics; ++Number) {
    const auto ID = static_cast<Intrinsic::ID>(Number);
    const StringRef Name = Intrinsic::Names[ID];
    EXPECT_EQ(Name.substr(Name.find(' ') + 1), SignatureDecoder(ID).decode() +
                                                   (isOverloaded(ID) ? " overloaded " : " fixed ") +
                                                   spell(getAttributes(Context, ID)));
  }
}

TEST(Intrinsics, BuiltinNamesAreFoundUnderTheirPrefix) {
  for (unsigned ID = 1; ID != Intrinsic::num_intrinsics; ++ID) {
    std::istringstream Name(Intrinsic::Names[ID] + std::strlen("vorn."));
    std::string Prefix, Serial;
    // Reads the prefix up to the dot and the serial up to the space: "abc.12 (i32)" gives "abc"
    // and "12". A name without a prefix begins with the dot here, which leaves Prefix empty.
    std::getline(Name, Prefix, '.') >> Serial;
    const std::string ForGCC = "gcc" + Serial, ForMS = "ms" + Serial;

    EXPECT_EQ(Intrinsic::getIntrinsicForGCCBuiltin(Prefix.c_str(), ForGCC.c_str()), ID);
    EXPECT_EQ(Intrinsic::getIntrinsicForMSBuiltin(Prefix.c_str(), ForMS.c_str()), ID);
    EXPECT_EQ(Intrinsic::getIntrinsicForGCCBuiltin(Prefix.c_str(), ForMS.c_str()), 0u);
    // Builtins without a prefix are found under any target, the others only under their own. No
    // intrinsic in the table may therefore use "west" as its prefix.
    EXPECT_EQ(Intrinsic::getIntrinsicForGCCBuiltin("west", ForGCC.c_str()),
              Prefix.empty() ? ID : 0);
  }
}

TEST(Intrinsics, TargetIntrinsicsFollowTheCommonOnes) {
  VORNContext Context;
  // The unqualified call reaches the target's own function, not the one in namespace Intrinsic.
  EXPECT_EQ(spell(getAttributes(Context, rv32Intrinsic::rv32_trace)), "(NoUnwind)");
}

} // namespace
