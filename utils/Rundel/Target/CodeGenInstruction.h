// The view of an instruction record that all backends share.

#pragma once

#include "Target/CGIOperandList.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/CodeGen/MachineValueType.h"

#include <string>
#include <vector>

namespace vorn {

class CodeGenTarget;
class Record;

/// One instruction. After construction only the flag inference of the pattern database changes it.
class CodeGenInstruction {
public:
  /// `KnownOperands`, if given, holds the operand records described for earlier instructions.
  explicit CodeGenInstruction(const Record* R,
                              CGIOperandList::RecordDescriptions* KnownOperands = nullptr);

  const Record* TheDef;
  std::string Namespace;
  std::string AsmString;
  CGIOperandList Operands;
  std::vector<const Record*> ImplicitDefRegs;
  std::vector<const Record*> ImplicitUseRegs;

  // Each flag is named like its record field. An "Unset" marker says that the field was `?`; it
  // stays set when the flag is inferred later.
  bool isReturn = false;
  bool isBranch = false;
  bool isIndirectBranch = false;
  bool isCompare = false;
  bool isMoveImm = false;
  bool isBitcast = false;
  bool isSelect = false;
  bool isBarrier = false;
  bool isCall = false;
  bool canFoldAsLoad = false;
  bool mayLoad = false;
  bool mayLoadUnset = false;
  bool mayStore = false;
  bool mayStoreUnset = false;
  bool isPredicable = false;
  bool isConvertibleToThreeAddress = false;
  bool isCommutable = false;
  bool isTerminator = false;
  bool isReMaterializable = false;
  bool hasDelaySlot = false;
  bool usesCustomInserter = false;
  bool hasPostISelHook = false;
  bool hasCtrlDep = false;
  bool isNotDuplicable = false;
  bool hasSideEffects = false;
  bool hasSideEffectsUnset = false;
  bool isAsCheapAsAMove = false;
  bool hasExtraSrcRegAllocReq = false;
  bool hasExtraDefRegAllocReq = false;
  bool isCodeGenOnly = false;
  bool isPseudo = false;
  bool isRegSequence = false;
  bool isExtractSubreg = false;
  bool isInsertSubreg = false;
  bool isConvergent = false;
  bool hasNoSchedulingInfo = false;

  /// The feature, or with `HasComplexDeprecation` the predicate function, that deprecates the
  /// instruction; empty if there is none.
  std::string DeprecatedReason;
  bool HasComplexDeprecation = false;

  /// The pattern or instruction record from which the unset flags were inferred, if any.
  const Record* FlagsInferredFrom = nullptr;

  /// Whether the instruction is one of the fixed ones that every target has.
  bool isTargetIndependent() const { return Namespace == TargetIndependentNamespace; }
  static constexpr char TargetIndependentNamespace[] = "TargetOpcode";

  /// The instruction's enumerator in generated code: "Namespace::Name".
  std::string getOpcodeName() const;

  /// The type of the first implicitly defined register if it has exactly one, else `MVT::Other`.
  MVT::SimpleValueType HasOneImplicitDefWithKnownVT(const CodeGenTarget& Target) const;

  /// Replaces each group "{a|b|c}" by its alternative number `Variant`. A group that is not closed
  /// is a fatal error at `Owner`, the record that the text comes from.
  static std::string FlattenAsmStringVariants(StringRef Text, unsigned Variant,
                                              const Record* Owner);

private:
  void readFlags();
  void readConstraints();
  void readDeprecation();
};

} // namespace vorn
