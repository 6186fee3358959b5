// The operations that narrow type sets, and the contradictions that they report.

#include "Patterns/TypeSet.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace vorn::EEVT {
namespace {

constexpr int NumTypeNumbers = MVT::Any + 1;

void reportContradiction(TreePattern& TP, const Twine& Reason) {
  TP.error("Type inference contradiction found, " + Reason);
}

/// Types are ordered by the size of their elements first.
std::pair<unsigned, unsigned> sizeRank(MVT VT) {
  return {VT.getScalarSizeInBits(), VT.getSizeInBits()};
}

/// Whether both types may be the operands of a "smaller than" constraint, in this order. A scalar
/// and a vector do not rule each other out.
bool mayBeSmaller(MVT Small, MVT Large) {
  return Small.isVector() != Large.isVector() ||
         (Small.getScalarSizeInBits() < Large.getScalarSizeInBits() &&
          Small.getSizeInBits() <= Large.getSizeInBits());
}

} // namespace

/// The candidates for which `Keep` holds. They are offered in ascending order.
template <typename Predicate>
constexpr TypeSet::Mask TypeSet::select(Mask Candidates, Predicate Keep) {
  Mask Kept = 0;
  for (int Type = 0; Type < NumTypeNumbers && Candidates >> Type; ++Type)
    if ((Candidates & bit(Type)) && Keep(MVT(MVT::SimpleValueType(Type))))
      Kept |= bit(Type);
  return Kept;
}

/// A class of types that a set can be restricted to.
struct TypeSet::TypeClass {
  Mask Members;
  Mask Opposites;     ///< A set that holds none of these passes as it is.
  const char* Word;   ///< Completes "no ... types found".
  const char* Demand; ///< Completes "needs to be ...".

  static constexpr Mask AllTypes = ~Mask(0);
  static constexpr Mask IntegerTypes = select(AllTypes, std::mem_fn(&MVT::isInteger));
  static constexpr Mask FloatTypes = select(AllTypes, std::mem_fn(&MVT::isFloatingPoint));
  static constexpr Mask VectorTypes = select(AllTypes, std::mem_fn(&MVT::isVector));
  static constexpr Mask SizedTypes = select(AllTypes, std::mem_fn(&MVT::hasSize));
};

const TypeSet::Mask TypeSet::FloatTypeMask = TypeClass::FloatTypes;

const TypeSet::TypeClass TypeSet::Legal = {TypeClass::AllTypes, 0, "legal", "legal"};
const TypeSet::TypeClass TypeSet::Integers = {TypeClass::IntegerTypes, TypeClass::FloatTypes,
                                              "integer", "integer"};
const TypeSet::TypeClass TypeSet::FloatingPoints = {TypeClass::FloatTypes, TypeClass::IntegerTypes,
                                                    "floating point", "floating point"};
const TypeSet::TypeClass TypeSet::Scalars = {~TypeClass::VectorTypes, TypeClass::VectorTypes,
                                             "scalar", "scalar"};
const TypeSet::TypeClass TypeSet::Vectors = {TypeClass::VectorTypes, ~TypeClass::VectorTypes,
                                             "vector", "a vector"};

TypeSet::TypeSet(MVT::SimpleValueType VT, TreePattern& TP) {
  switch (VT) {
    case MVT::iAny:
      EnforceInteger(TP);
      break;
    case MVT::fAny:
      EnforceFloatingPoint(TP);
      break;
    case MVT::vAny:
      EnforceVector(TP);
      break;
    case MVT::token:
    case MVT::Metadata:
    case MVT::Any:
      TP.error("Cannot use type '" + getEnumName(VT) + "' in a pattern!");
      break;
    default:
      Types = bit(VT);
  }
}

TypeSet::TypeSet(ArrayRef<MVT::SimpleValueType> VTList) {
  for (const MVT::SimpleValueType VT : VTList)
    Types |= bit(VT);
}

bool TypeSet::hasIntegerTypes() const { return Types & TypeClass::IntegerTypes; }

bool TypeSet::hasFloatingPointTypes() const { return Types & TypeClass::FloatTypes; }

bool TypeSet::hasOnlySizedTypes() const { return Types && !(Types & ~TypeClass::SizedTypes); }

SmallVector<MVT, 4> TypeSet::members() const {
  SmallVector<MVT, 4> Members;
  for (TypeSet Rest = *this; Rest.Types; Rest.Types &= Rest.Types - 1)
    Members.push_back(Rest.front());
  return Members;
}

std::string TypeSet::getName() const {
  std::string Name;
  raw_string_ostream OS(Name);
  printName(OS);
  return OS.str();
}

void TypeSet::printName(raw_ostream& OS) const {
  if (isCompletelyUnknown()) {
    OS << "<empty>";
    return;
  }
  const auto Spelling = [](MVT::SimpleValueType VT) {
    return StringRef(getEnumName(VT)).drop_front(StringRef("MVT::").size());
  };
  if (hasOneType()) {
    OS << Spelling(front());
    return;
  }
  OS << '{';
  ListSeparator Colon(":");
  for (TypeSet Rest = *this; Rest.Types; Rest.Types &= Rest.Types - 1)
    OS << Colon << Spelling(Rest.front());
  OS << '}';
}

/// Keeps only the allowed types. If none is left, reports the reason that `Complain` makes of the
/// set's former name.
template <typename Complaint>
bool TypeSet::narrow(Mask Allowed, TreePattern& TP, Complaint Complain) {
  const TypeSet Before = *this;
  Types &= Allowed;
  if (Types)
    return *this != Before;
  reportContradiction(TP, Complain(Before.getName()));
  return false;
}

/// Keeps the types that stand in a relation, tested by `Keep`, to the one type of `Model`.
template <typename Predicate>
bool TypeSet::narrowToMatch(const TypeSet& Model, StringRef Relation, TreePattern& TP,
                            Predicate Keep) {
  const MVT ModelVT = Model.getConcrete();
  const Mask Allowed = select(Types, [&](MVT VT) { return Keep(VT, ModelVT); });
  return narrow(Allowed, TP, [&](const std::string& Name) {
    return "forcing '" + Name + "' to have " + Relation.str() + " '" + Model.getName() + "'";
  });
}

bool TypeSet::FillWithPossibleTypes(TreePattern& TP, const TypeClass& Class) {
  assert(isCompletelyUnknown());
  const TypeSet& LegalTypes = TP.getDatabase().getLegalTypes();
  if (TP.hasError())
    return false;
  Types = LegalTypes.Types & Class.Members;
  if (!Types)
    reportContradiction(TP, Twine("no ") + Class.Word + " types found");
  return Types;
}

bool TypeSet::enforceClass(const TypeClass& Class, TreePattern& TP) {
  if (TP.hasError())
    return false;
  if (isCompletelyUnknown())
    return FillWithPossibleTypes(TP, Class);
  if (!(Types & Class.Opposites))
    return false;
  return narrow(Class.Members, TP, [&](const std::string& Name) {
    return "'" + Name + "' needs to be " + Class.Demand;
  });
}

bool TypeSet::EnforceFloatingPoint(TreePattern& TP) { return enforceClass(FloatingPoints, TP); }

bool TypeSet::EnforceScalar(TreePattern& TP) { return enforceClass(Scalars, TP); }

bool TypeSet::EnforceVector(TreePattern& TP) { return enforceClass(Vectors, TP); }

bool TypeSet::mergeDifferent(const TypeSet& InVT, TreePattern& TP) {
  if (TP.hasError())
    return false;
  if (isCompletelyUnknown()) {
    *this = InVT;
    return true;
  }

  // A pointer says more than a choice of integers does, and less than a single integer.
  if (startsWithPointer() && InVT.hasIntegerTypes()) {
    TypeSet Candidates = InVT;
    Candidates.EnforceInteger(TP);
    Candidates.EnforceScalar(TP);
    if (Candidates.hasOneType()) {
      Types = (Types & ~bit(front())) | bit(InVT.front());
      return true;
    }
    if (Candidates.Types)
      return false;
  }
  if (InVT.startsWithPointer() && hasIntegerTypes()) {
    const bool MadeChange = EnforceInteger(TP);
    if (hasOneType())
      return MadeChange;
    Types = bit(InVT.front());
    return true;
  }

  return narrow(InVT.Types, TP, [&](const std::string& Name) {
    return "merging '" + InVT.getName() + "' into '" + Name + "'";
  });
}

/// Makes this set integer or floating point if `Model` is not both.
bool TypeSet::adoptNumberKindOf(const TypeSet& Model, TreePattern& TP) {
  if (!Model.hasFloatingPointTypes())
    return EnforceInteger(TP);
  return !Model.hasIntegerTypes() && EnforceFloatingPoint(TP);
}

/// Makes this set scalar or vector if `Model` is not both.
bool TypeSet::adoptShapeOf(const TypeSet& Model, TreePattern& TP) {
  if (!(Model.Types & Vectors.Members))
    return EnforceScalar(TP);
  return !(Model.Types & Scalars.Members) && EnforceVector(TP);
}

bool TypeSet::EnforceSmallerThan(TypeSet& Other, TreePattern& TP) {
  bool MadeChange = enforceClass(Legal, TP);
  MadeChange |= Other.enforceClass(Legal, TP);
  MadeChange |= Other.adoptNumberKindOf(*this, TP);
  MadeChange |= adoptNumberKindOf(Other, TP);
  MadeChange |= Other.adoptShapeOf(*this, TP);
  MadeChange |= adoptShapeOf(Other, TP);
  if (TP.hasError())
    return false;

  // Constraints run before the children are typed, so the sizes may have to wait for a later pass.
  const auto IsOrdered = [](const TypeSet& Set) {
    return Set.hasOnlySizedTypes() && !(Set.hasIntegerTypes() && Set.hasFloatingPointTypes());
  };
  if (IsOrdered(*this) && IsOrdered(Other))
    MadeChange |= enforceSizeOrder(Other, TP);
  return MadeChange && !TP.hasError();
}

bool TypeSet::enforceSizeOrder(TypeSet& Other, TreePattern& TP) {
  const MVT Smallest = std::ranges::min(members(), {}, sizeRank);
  const Mask LargeEnough = select(Other.Types, [&](MVT VT) { return mayBeSmaller(Smallest, VT); });
  bool MadeChange = Other.narrow(LargeEnough, TP, [&](const std::string& Name) {
    return "'" + Name + "' has nothing larger than '" + getName() + "'!";
  });
  if (TP.hasError())
    return false;

  const MVT Largest = std::ranges::max(Other.members(), {}, sizeRank);
  const Mask SmallEnough = select(Types, [&](MVT VT) { return mayBeSmaller(VT, Largest); });
  MadeChange |= narrow(SmallEnough, TP, [&](const std::string& Name) {
    return "'" + Name + "' has nothing smaller than '" + Other.getName() + "'!";
  });
  return MadeChange;
}

bool TypeSet::EnforceVectorEltTypeIs(MVT::SimpleValueType VT, TreePattern& TP) {
  bool MadeChange = EnforceVector(TP);
  const Mask Allowed = select(Types & Vectors.Members,
                              [&](MVT Vector) { return Vector.getVectorElementType() == VT; });
  MadeChange |= narrow(Allowed, TP, [&](const std::string& Name) {
    return "forcing '" + Name + "' to have a vector element of type " + getEnumName(VT);
  });
  return MadeChange && !TP.hasError();
}

bool TypeSet::EnforceVectorEltTypeIs(TypeSet& VTOperand, TreePattern& TP) {
  if (TP.hasError())
    return false;
  bool MadeChange = EnforceVector(TP);
  MadeChange |= VTOperand.EnforceScalar(TP);
  // After a change the merge waits for the next pass, which decides the contradiction reported.
  if (isConcrete())
    return MadeChange ||
           VTOperand.MergeInTypeInfo(MVT(getConcrete()).getVectorElementType().SimpleTy, TP);
  if (VTOperand.isConcrete())
    MadeChange |= EnforceVectorEltTypeIs(VTOperand.getConcrete(), TP);
  return MadeChange;
}

/// Gives this set of vectors the element type of the one vector type of `Model`.
bool TypeSet::adoptElementTypeOf(const TypeSet& Model, TreePattern& TP) {
  TypeSet Element(MVT(Model.getConcrete()).getVectorElementType().SimpleTy, TP);
  return EnforceVectorEltTypeIs(Element, TP);
}

bool TypeSet::EnforceVectorSubVectorTypeIs(TypeSet& VTOperand, TreePattern& TP) {
  bool MadeChange = EnforceVector(TP);
  MadeChange |= VTOperand.EnforceVector(TP);
  MadeChange |= VTOperand.adoptNumberKindOf(*this, TP);
  MadeChange |= adoptNumberKindOf(VTOperand, TP);
  if (TP.hasError())
    return false;

  const auto IsShorter = [](MVT A, MVT B) {
    return A.getVectorNumElements() < B.getVectorNumElements();
  };
  const auto IsLonger = [&](MVT A, MVT B) { return IsShorter(B, A); };
  if (isConcrete()) {
    MadeChange |= VTOperand.adoptElementTypeOf(*this, TP);
    MadeChange |= VTOperand.narrowToMatch(*this, "less vector elements than", TP, IsShorter);
  } else if (VTOperand.isConcrete()) {
    MadeChange |= adoptElementTypeOf(VTOperand, TP);
    MadeChange |= narrowToMatch(VTOperand, "more vector elements than", TP, IsLonger);
  }
  return MadeChange && !TP.hasError();
}

bool TypeSet::EnforceVectorSameNumElts(TypeSet& VTOperand, TreePattern& TP) {
  bool MadeChange = EnforceVector(TP);
  MadeChange |= VTOperand.EnforceVector(TP);
  if (TP.hasError())
    return false;

  const auto IsAsLong = [](MVT A, MVT B) {
    return A.getVectorNumElements() == B.getVectorNumElements();
  };
  if (isConcrete())
    MadeChange |= VTOperand.narrowToMatch(*this, "same number elements as", TP, IsAsLong);
  else if (VTOperand.isConcrete())
    MadeChange |= narrowToMatch(VTOperand, "same number elements than", TP, IsAsLong);
  return MadeChange && !TP.hasError();
}

bool TypeSet::EnforceSameSize(TypeSet& VTOperand, TreePattern& TP) {
  // An operand that has no size yet may get one in a later pass.
  if (TP.hasError() || !hasOnlySizedTypes() || !VTOperand.hasOnlySizedTypes())
    return false;

  const auto IsAsLarge = [](MVT A, MVT B) { return A.getSizeInBits() == B.getSizeInBits(); };
  if (isConcrete())
    return VTOperand.narrowToMatch(*this, "same size as", TP, IsAsLarge);
  return VTOperand.isConcrete() && narrowToMatch(VTOperand, "same size as", TP, IsAsLarge);
}

} // namespace vorn::EEVT
