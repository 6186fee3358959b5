// Reads the constraints of type profiles, and applies them to the nodes of patterns.

#include "Patterns/SDTypeConstraint.h"

#include "Patterns/SDNodeInfo.h"
#include "Patterns/TreePattern.h"
#include "Target/ValueTypes.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/ErrorHandling.h"

#include <algorithm>
#include <utility>

namespace vorn {
namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey OperandNum("OperandNum");
const FieldKey VT("VT");
} // namespace Fields

/// The record class of a kind of constraint.
struct ConstraintClass {
  const char* Name;
  SDTypeConstraint::ConstraintKind Kind;
  const char* OtherOperandField; ///< Null if the constraint concerns one operand only.
};

constexpr ConstraintClass ConstraintClasses[] = {
    {"SDTCisVT", SDTypeConstraint::SDTCisVT, nullptr},
    {"SDTCisPtrTy", SDTypeConstraint::SDTCisPtrTy, nullptr},
    {"SDTCisInt", SDTypeConstraint::SDTCisInt, nullptr},
    {"SDTCisFP", SDTypeConstraint::SDTCisFP, nullptr},
    {"SDTCisVec", SDTypeConstraint::SDTCisVec, nullptr},
    {"SDTCisSameAs", SDTypeConstraint::SDTCisSameAs, "OtherOperandNum"},
    {"SDTCisVTSmallerThanOp", SDTypeConstraint::SDTCisVTSmallerThanOp, "OtherOperandNum"},
    {"SDTCisOpSmallerThanOp", SDTypeConstraint::SDTCisOpSmallerThanOp, "BigOperandNum"},
    {"SDTCisEltOfVec", SDTypeConstraint::SDTCisEltOfVec, "OtherOpNum"},
    {"SDTCisSubVecOfVec", SDTypeConstraint::SDTCisSubVecOfVec, "OtherOpNum"},
    {"SDTCVecEltisVT", SDTypeConstraint::SDTCVecEltisVT, nullptr},
    {"SDTCisSameNumEltsAs", SDTypeConstraint::SDTCisSameNumEltsAs, "OtherOperandNum"},
    {"SDTCisSameSizeAs", SDTypeConstraint::SDTCisSameSizeAs, "OtherOperandNum"},
};

MVT::SimpleValueType readFixedType(const Record* Constraint) {
  const MVT::SimpleValueType VT = getValueType(Constraint->getValueAsDef(Fields::VT));
  if (VT == MVT::isVoid)
    PrintFatalError(Constraint, "Cannot use 'Void' as type to SDTCisVT");
  return VT;
}

MVT::SimpleValueType readElementType(const Record* Constraint) {
  const MVT VT = getValueType(Constraint->getValueAsDef(Fields::VT));
  if (VT.isVector())
    PrintFatalError(Constraint, "Cannot use vector type as SDTCVecEltisVT");
  if (!VT.isInteger() && !VT.isFloatingPoint())
    PrintFatalError(Constraint, "Must use integer or floating point type as SDTCVecEltisVT");
  return VT.SimpleTy;
}

/// The node and the result that an operand number of a constraint on `N` stands for.
std::pair<TreePatternNode*, unsigned> getOperandNum(unsigned OpNo, TreePatternNode* N,
                                                    const SDNodeInfo& NodeInfo) {
  const unsigned NumResults = NodeInfo.getNumResults();
  if (OpNo < NumResults)
    return {N, OpNo};
  if (OpNo - NumResults < N->getNumChildren())
    return {N->getChild(OpNo - NumResults), 0};
  PrintFatalError("Invalid operand number in type constraint " + Twine(OpNo) + " " +
                  N->getAsString());
}

/// The type of that operand; null, after an error, for a child without results.
inline EEVT::TypeSet* getOperandType(unsigned OpNo, TreePatternNode* N, const SDNodeInfo& NodeInfo,
                                     TreePattern& TP) {
  const auto [Node, ResNo] = getOperandNum(OpNo, N, NodeInfo);
  return TP.requireResult(Node) ? &Node->getExtType(ResNo) : nullptr;
}

/// The operand is a leaf that names a type, which must be smaller than the other operand's.
bool applyVTSmallerThanOp(const SDTypeConstraint& Constraint, TreePatternNode* N,
                          const SDNodeInfo& NodeInfo, TreePattern& TP) {
  const TreePatternNode* TypeLeaf = getOperandNum(Constraint.OperandNo, N, NodeInfo).first;
  if (!TypeLeaf->isLeafOf(Role::ValueType)) {
    TP.error(N->getOperator()->getName() + " expects a VT operand!");
    return false;
  }
  EEVT::TypeSet Named(getValueType(TypeLeaf->getRecord()), TP);
  EEVT::TypeSet* Larger = getOperandType(Constraint.OtherOperandNo, N, NodeInfo, TP);
  if (!Larger)
    return false;

  // The named set is built anew in every pass, so narrowing it is no progress.
  const EEVT::TypeSet Before = *Larger;
  return Named.EnforceSmallerThan(*Larger, TP) && *Larger != Before;
}

} // namespace

SDTypeConstraint::SDTypeConstraint(const Record* R)
    : OperandNo(R->getValueAsInt(Fields::OperandNum)) {
  const ConstraintClass* Class = std::ranges::find_if(
      ConstraintClasses, [&](const ConstraintClass& C) { return R->isSubClassOf(C.Name); });
  if (Class == std::end(ConstraintClasses))
    PrintFatalError("Unrecognized SDTypeConstraint '" + R->getName() + "'!\n");

  ConstraintType = Class->Kind;
  if (Class->OtherOperandField)
    OtherOperandNo = R->getValueAsInt(Class->OtherOperandField);
  else
    OtherOperandNo = OperandNo;

  if (ConstraintType == SDTCisVT)
    VT = readFixedType(R);
  else if (ConstraintType == SDTCVecEltisVT)
    VT = readElementType(R);
}

bool SDTypeConstraint::ApplyTypeConstraint(TreePatternNode* N, const SDNodeInfo& NodeInfo,
                                           TreePattern& TP) const {
  if (TP.hasError())
    return false;
  if (ConstraintType == SDTCisVTSmallerThanOp)
    return applyVTSmallerThanOp(*this, N, NodeInfo, TP);

  EEVT::TypeSet* Own = getOperandType(OperandNo, N, NodeInfo, TP);
  // Most kinds concern one operand, which they name twice.
  EEVT::TypeSet* Other =
      OtherOperandNo == OperandNo ? Own : getOperandType(OtherOperandNo, N, NodeInfo, TP);
  if (!Own || !Other)
    return false;

  switch (ConstraintType) {
    case SDTCisVT:
      return Own->MergeInTypeInfo(VT, TP);
    case SDTCisPtrTy:
      return Own->MergeInTypeInfo(MVT::iPTR, TP);
    case SDTCisInt:
      return Own->EnforceInteger(TP);
    case SDTCisFP:
      return Own->EnforceFloatingPoint(TP);
    case SDTCisVec:
      return Own->EnforceVector(TP);
    case SDTCisSameAs:
      return Own->unifyWith(*Other, TP);
    case SDTCisOpSmallerThanOp:
      return Own->EnforceSmallerThan(*Other, TP);
    case SDTCisEltOfVec:
      return Other->EnforceVectorEltTypeIs(*Own, TP);
    case SDTCisSubVecOfVec:
      return Other->EnforceVectorSubVectorTypeIs(*Own, TP);
    case SDTCVecEltisVT:
      return Own->EnforceVectorEltTypeIs(VT, TP);
    case SDTCisSameNumEltsAs:
      return Other->EnforceVectorSameNumElts(*Own, TP);
    case SDTCisSameSizeAs:
      return Other->EnforceSameSize(*Own, TP);
    case SDTCisVTSmallerThanOp:
      break;
  }
  vorn_unreachable("Invalid ConstraintType!");
}

} // namespace vorn
