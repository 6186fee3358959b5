// The operands of a pattern as the fast selector sees them: which are registers, which constants.

#pragma once

#include "Patterns/TreePredicateFn.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/CodeGen/MachineValueType.h"

#include <cassert>
#include <compare>
#include <string>
#include <vector>

namespace vorn {

class CodeGenRegisterClass;
class CodeGenTarget;
class raw_ostream;
class TreePatternNode;

/// The conditions on constant operands, numbered from 1 in order of first use.
class ImmPredicateSet {
public:
  /// As many as an operand kind can tell apart.
  static constexpr unsigned MaxSize = 125;

  /// Numbering one predicate too many is a fatal error at its fragment.
  unsigned numberFor(TreePredicateFn Pred);

  const TreePredicateFn& getPredicate(unsigned Number) const { return getPredicates()[Number - 1]; }
  ArrayRef<TreePredicateFn> getPredicates() const { return PredsByName; }

private:
  DenseMap<const TreePattern*, unsigned> Numbers;
  std::vector<TreePredicateFn> PredsByName;
};

/// The kinds of the operands of a source root. Each signature gets a family of functions.
class OperandsSignature {
public:
  class OpKind {
  public:
    static OpKind getReg() { return OpKind(OK_Register); }
    static OpKind getFPImm() { return OpKind(OK_FPImm); }

    /// An integer constant under the predicate of this number; 0 stands for none.
    static OpKind getImm(unsigned Predicate = 0) {
      assert(Predicate <= ImmPredicateSet::MaxSize && "Too many immediate predicates");
      return OpKind(OK_Imm + Predicate);
    }

    auto operator<=>(const OpKind&) const = default;

    bool isReg() const { return Repr == OK_Register; }
    bool isFPImm() const { return Repr == OK_FPImm; }
    bool isImm() const { return Repr >= OK_Imm; }
    bool isPredicatedImm() const { return Repr > OK_Imm; }

    unsigned getImmCode() const {
      assert(isImm());
      return Repr - OK_Imm;
    }

    char getLetter() const { return isReg() ? 'r' : isFPImm() ? 'f' : 'i'; }

    /// Writes what the operand adds to the names of functions.
    void printManglingSuffix(raw_ostream& OS, const ImmPredicateSet& ImmPredicates) const;

  private:
    enum { OK_Register, OK_FPImm, OK_Imm };

    explicit OpKind(unsigned Repr) : Repr(static_cast<signed char>(Repr)) {}

    signed char Repr;
  };

  /// Describes the operands of `InstPatNode`; false if the fast selector cannot take one of them.
  /// Registers must have the type `VT`, and one given by its type alone is of class `OrigDstRC`.
  bool initialize(const TreePatternNode* InstPatNode, const CodeGenTarget& Target,
                  MVT::SimpleValueType VT, ImmPredicateSet& ImmediatePredicates,
                  const CodeGenRegisterClass* OrigDstRC);

  bool operator<(const OperandsSignature& Other) const { return Operands < Other.Operands; }

  ArrayRef<OpKind> getOperands() const { return Operands; }
  bool hasPredicatedImmediate() const;
  OperandsSignature withoutPredicates() const;

  /// One letter for each operand. Like `PrintArguments`, it passes over the operands that have a
  /// name in `InputPhysRegs`, which is empty or has an entry for every operand.
  std::string getFormLetters(ArrayRef<std::string> InputPhysRegs = {}) const;

  /// The end of the names of this signature's functions.
  std::string getSuffix(const ImmPredicateSet& ImmPredicates) const;

  /// These write a list that continues `Leading`, the items before the operands, if any.
  void PrintParameters(raw_ostream& OS, StringRef Leading) const;
  void PrintArguments(raw_ostream& OS, StringRef Leading,
                      ArrayRef<std::string> InputPhysRegs = {}) const;

private:
  SmallVector<OpKind, 3> Operands;
};

} // namespace vorn
