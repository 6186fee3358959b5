// Encodes the type of each intrinsic as a short sequence of codes.
//
// A sequence of at most eight codes that each fit a nibble is packed into the intrinsic's word of
// IIT_Table, first code lowest. Any other goes to IIT_LongEncodingTable, and the word holds its
// offset with the top bit set.

#include "Tables/IntrinsicEmitter.h"

#include "EmitterSupport.h"
#include "SequenceToOffsetTable.h"
#include "Target/ValueTypes.h"
#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <optional>

namespace vorn {
namespace {

using Signature = std::vector<unsigned char>;

/// The codes that are not found through one of the tables below.
enum TypeCode : unsigned char {
  NoResult = 0,
  Pointer = 14,          ///< Followed by the pointee.
  OverloadedType = 15,   ///< Followed by a reference byte.
  TwoResults = 21,       ///< Up to five results take the next codes.
  QualifiedPointer = 27, ///< Followed by the address space and the pointee.
  SameWidthVector = 31,  ///< Followed by a reference byte and the element type.
};

constexpr size_t MaxResults = 5;

template <typename Key>
using CodeRow = std::pair<Key, unsigned char>;

constexpr CodeRow<unsigned> IntegerCodesByWidth[] = {{1, 1},  {8, 2},  {16, 3},
                                                     {32, 4}, {64, 5}, {128, 34}};

/// Each is followed by the element type.
constexpr CodeRow<unsigned> VectorCodesByLength[] = {
    {1, 28}, {2, 9}, {4, 10}, {8, 11}, {16, 12}, {32, 13}, {64, 16}, {512, 35}, {1024, 36}};

constexpr CodeRow<MVT::SimpleValueType> OtherCodesByType[] = {
    {MVT::f16, 6},    {MVT::f32, 7},       {MVT::f64, 8},    {MVT::x86mmx, 17},
    {MVT::token, 18}, {MVT::Metadata, 19}, {MVT::Other, 20}, {MVT::isVoid, 29}};

/// Each is followed by a reference byte. The first class that fits decides.
constexpr CodeRow<StringRef> MatchCodesByClass[] = {
    {"VORNExtendedType", 25},
    {"VORNTruncatedType", 26},
    {"VORNHalfElementsVectorType", 30},
    {"VORNVectorSameWidth", SameWidthVector},
    {"VORNPointerTo", 32},
    {"VORNVectorOfPointersToElt", 33},
    {"VORNMatchType", OverloadedType},
};

/// A reference byte holds the number of an overloaded type above its kind, a position in this list.
constexpr MVT::SimpleValueType OverloadKinds[] = {MVT::Any, MVT::iAny, MVT::fAny, MVT::vAny,
                                                  MVT::iPTRAny};
constexpr unsigned KindBits = 3;
constexpr int64_t MaxOverloadedTypes = 256 >> KindBits;

template <typename Key, size_t N>
unsigned char lookupCode(const CodeRow<Key> (&Table)[N], Key Wanted, StringRef What) {
  const auto Row = std::ranges::find(Table, Wanted, &CodeRow<Key>::first);
  if (Row == std::end(Table))
    PrintFatalError("unhandled " + What + " in intrinsic!");
  return Row->second;
}

/// Encodes the signature of one intrinsic.
class SignatureEncoder {
public:
  explicit SignatureEncoder(const CodeGenIntrinsic& Int) : Int(Int) {}

  Signature ComputeFixedEncoding() &&;

private:
  void EncodeFixedType(const Record* Type);
  void EncodeFixedValueType(MVT VT);
  void encodePointerPrefix(const Record* Type);
  void encodeMatch(const Record* Match);
  void encodeNonPointer(MVT VT);
  void encodeReference(int64_t Number);

  const CodeGenIntrinsic& Int;
  Signature Codes;

  /// The kinds of the overloaded types so far. Those behind pointers count; references do not.
  std::vector<unsigned char> ArgCodes;
};

Signature SignatureEncoder::ComputeFixedEncoding() && {
  const size_t NumResults = Int.IS.RetTypeDefs.size();
  if (NumResults > MaxResults)
    Int.fail("has more than " + Twine(MaxResults) + " result types");
  if (NumResults == 0)
    Codes.push_back(NoResult);
  else if (NumResults > 1)
    Codes.push_back(TwoResults + NumResults - 2);

  for (const Record* Type : Int.IS.RetTypeDefs)
    EncodeFixedType(Type);
  for (const Record* Type : Int.IS.ParamTypeDefs)
    EncodeFixedType(Type);
  return std::move(Codes);
}

void SignatureEncoder::EncodeFixedType(const Record* Type) {
  SmallPtrSet<const Record*, 4> Pointers;
  for (; !Type->isSubClassOf("VORNMatchType"); Type = Type->getValueAsDef("ElTy")) {
    const MVT::SimpleValueType VT = getValueType(Type->getValueAsDef("VT"));
    if (VT != MVT::iPTR)
      return encodeNonPointer(VT);
    if (!Pointers.insert(Type).second)
      PrintFatalError(Type, "Intrinsic type '" + Type->getName() + "' points to itself");
    encodePointerPrefix(Type);
  }
  encodeMatch(Type);
}

void SignatureEncoder::encodePointerPrefix(const Record* Type) {
  const int64_t Space =
      Type->isSubClassOf("VORNQualPointerType") ? Type->getValueAsInt("AddrSpace") : 0;
  if (Space < 0 || Space > UINT8_MAX)
    PrintFatalError(Type, "AddrSpace of '" + Type->getName() + "' is out of range");

  Codes.push_back(Space == 0 ? Pointer : QualifiedPointer);
  if (Space != 0)
    Codes.push_back(Space);
}

void SignatureEncoder::encodeMatch(const Record* Match) {
  const auto Row = std::ranges::find_if(
      MatchCodesByClass, [&](const auto& Row) { return Match->isSubClassOf(Row.first); });
  Codes.push_back(Row->second);
  encodeReference(Match->getValueAsInt("Number"));
  if (Row->second == SameWidthVector)
    EncodeFixedValueType(getValueType(Match->getValueAsDef("ElTy")));
}

void SignatureEncoder::encodeNonPointer(MVT VT) {
  if (VT.isOverloaded()) {
    ArgCodes.push_back(std::ranges::find(OverloadKinds, VT.SimpleTy) - OverloadKinds);
    Codes.push_back(OverloadedType);
    encodeReference(ArgCodes.size() - 1);
    return;
  }
  if (VT.isVector())
    Codes.push_back(
        lookupCode(VectorCodesByLength, VT.getVectorNumElements(), "vector type width"));
  EncodeFixedValueType(VT.getScalarType());
}

void SignatureEncoder::encodeReference(int64_t Number) {
  Int.checkTypeReference(Number, ArgCodes.size());
  if (Number >= MaxOverloadedTypes)
    Int.fail("has more than " + Twine(MaxOverloadedTypes) + " overloaded types");
  Codes.push_back(Number << KindBits | ArgCodes[Number]);
}

/// A vector has no code of its own here: its size would pass it off as a scalar integer.
void SignatureEncoder::EncodeFixedValueType(MVT VT) {
  Codes.push_back(VT.isInteger() && !VT.isVector()
                      ? lookupCode(IntegerCodesByWidth, VT.getSizeInBits(), "integer type width")
                      : lookupCode(OtherCodesByType, VT.SimpleTy, "MVT"));
}

/// The signature as one word, if it fits without touching the top bit.
std::optional<uint32_t> pack(const Signature& Codes) {
  constexpr unsigned WordBits = 32, CodeBits = 4;
  if (Codes.size() > WordBits / CodeBits)
    return std::nullopt;
  uint32_t Word = 0;
  for (size_t I = 0; I != Codes.size(); ++I) {
    if (Codes[I] >> CodeBits)
      return std::nullopt;
    Word |= uint32_t{Codes[I]} << (CodeBits * I);
  }
  return Word >> (WordBits - 1) ? std::nullopt : std::optional(Word);
}

void printIITEntry(raw_ostream& OS, unsigned char Code) { OS << unsigned{Code}; }

} // namespace

/// The signature of each intrinsic, and the long table of those that do not fit a word.
struct SignatureTables {
  std::vector<Signature> Signatures;
  SequenceToOffsetTable<Signature> LongTable;
};

std::shared_ptr<const SignatureTables> IntrinsicEmitter::computeSignatureTables() const {
  auto Tables = std::make_shared<SignatureTables>();
  for (const CodeGenIntrinsic& Int : Intrinsics) {
    Tables->Signatures.push_back(SignatureEncoder(Int).ComputeFixedEncoding());
    if (!pack(Tables->Signatures.back()))
      Tables->LongTable.add(Tables->Signatures.back());
  }
  Tables->LongTable.layout();
  return Tables;
}

void IntrinsicEmitter::emitSignatureTables(const SignatureTables& Tables) const {
  constexpr size_t WordsPerLine = 8; // The first line has one less.
  const std::vector<Signature>& Signatures = Tables.Signatures;
  const SequenceToOffsetTable<Signature>& LongTable = Tables.LongTable;

  OS << R"(// Global intrinsic function declaration type table.
#ifdef GET_INTRINSIC_GENERATOR_GLOBAL
static const unsigned IIT_Table[] = {
  )";
  for (size_t I = 0; I != Signatures.size(); ++I) {
    if ((I + 1) % WordsPerLine == 0)
      OS << "\n  ";
    if (const std::optional<uint32_t> Word = pack(Signatures[I]))
      OS << toHexLiteral(*Word) << ", ";
    else
      OS << "(1U<<31) | " << LongTable.get(Signatures[I]) << ", ";
  }
  OS << "0\n};\n\nstatic const unsigned char IIT_LongEncodingTable[] = {\n";
  LongTable.emit(OS, printIITEntry);
  OS << "  255\n};\n\n#endif\n\n";
}

} // namespace vorn
