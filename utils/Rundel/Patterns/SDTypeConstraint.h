// What the type profile of a selection node demands of its results and operands.

#pragma once

#include "vorn/CodeGen/MachineValueType.h"

namespace vorn {

class Record;
class SDNodeInfo;
class TreePattern;
class TreePatternNode;

/// One constraint of a type profile. Operand numbers count the node's results first, then its
/// children.
struct SDTypeConstraint {
  enum ConstraintKind {
    SDTCisVT,
    SDTCisPtrTy,
    SDTCisInt,
    SDTCisFP,
    SDTCisVec,
    SDTCisSameAs,
    SDTCisVTSmallerThanOp,
    SDTCisOpSmallerThanOp,
    SDTCisEltOfVec,
    SDTCisSubVecOfVec,
    SDTCVecEltisVT,
    SDTCisSameNumEltsAs,
    SDTCisSameSizeAs,
  };

  explicit SDTypeConstraint(const Record* R);

  /// Narrows the types of `N` and of its children; true if one changed.
  bool ApplyTypeConstraint(TreePatternNode* N, const SDNodeInfo& NodeInfo, TreePattern& TP) const;

  unsigned OperandNo;
  ConstraintKind ConstraintType;
  MVT::SimpleValueType VT = MVT::Other; ///< For the kinds that name a type.
  unsigned OtherOperandNo; ///< `OperandNo` again for the kinds that concern one operand.
};

} // namespace vorn
