// The bang operators, as values that wait for their operands.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/Rundel/Record/Init.h"
#include "vorn/Support/SMLoc.h"

#include <cstdint>

namespace vorn {

struct MultiClass;
class RecordKeeper;

/// Where an operator is folded: `!cast` looks names up here, and errors are reported here.
struct FoldContext {
  const RecordKeeper& Records;
  const Record* CurRec = nullptr;
  const MultiClass* CurMultiClass = nullptr;
  SMLoc Loc = {}; ///< The place of the operator, for errors outside any record.
};

/// An operator with its operands, counted from the left.
class OpInit : public TypedInit {
public:
  ArrayRef<const Init*> getOperands() const { return Operands; }
  unsigned getNumOperands() const { return Operands.size(); }
  const Init* getOperand(unsigned Index) const { return Operands[Index]; }

  /// The same operator and type over as many other operands.
  const OpInit* clone(ArrayRef<const Init*> NewOperands) const;

  /// The result when the operands are known well enough, otherwise the operator itself.
  const Init* Fold(const FoldContext& Context) const;

  /// The result of this operator over other operands, or null when they are not known well enough.
  const Init* tryFold(ArrayRef<const Init*> NewOperands, const FoldContext& Context) const;

  static bool classof(const Init* V) {
    return V->getKind() >= Kind::FirstOp && V->getKind() <= Kind::LastOp;
  }

protected:
  OpInit(Kind K, uint8_t Opcode, ArrayRef<const Init*> Operands, const RecTy* Type)
      : TypedInit(K, AllFields, Type), Operands(Operands), Opcode(Opcode) {}
  ~OpInit() = default;

  template <typename OpT>
  static const OpT* getPooled(uint8_t Opcode, ArrayRef<const Init*> Operands, const RecTy* Type);

  uint8_t getRawOpcode() const { return Opcode; }

private:
  ArrayRef<const Init*> Operands;
  uint8_t Opcode;
};

/// !op(a)
class UnOpInit final : public OpInit {
public:
  enum UnaryOp : uint8_t { Cast, Head, Tail, Empty };

  static const UnOpInit* get(UnaryOp Opcode, const Init* Operand, const RecTy* Type);

  UnaryOp getOpcode() const { return UnaryOp(getRawOpcode()); }

  static bool classof(const Init* V) { return V->getKind() == Kind::UnOp; }

private:
  friend class Pool;
  UnOpInit(uint8_t Opcode, ArrayRef<const Init*> Operands, const RecTy* Type)
      : OpInit(Kind::UnOp, Opcode, Operands, Type) {}
};

/// !op(a, b)
class BinOpInit final : public OpInit {
public:
  enum BinaryOp : uint8_t { Add, And, Shl, Sra, Srl, ListConcat, StrConcat, Con, Eq };

  static const BinOpInit* get(BinaryOp Opcode, const Init* LHS, const Init* RHS, const RecTy* Type);

  BinaryOp getOpcode() const { return BinaryOp(getRawOpcode()); }
  const Init* getLHS() const { return getOperand(0); }
  const Init* getRHS() const { return getOperand(1); }

  static bool classof(const Init* V) { return V->getKind() == Kind::BinOp; }

private:
  friend class Pool;
  BinOpInit(uint8_t Opcode, ArrayRef<const Init*> Operands, const RecTy* Type)
      : OpInit(Kind::BinOp, Opcode, Operands, Type) {}
};

/// !op(a, b, c)
class TernOpInit final : public OpInit {
public:
  enum TernaryOp : uint8_t { Subst, Foreach, If };

  static const TernOpInit* get(TernaryOp Opcode, const Init* LHS, const Init* MHS, const Init* RHS,
                               const RecTy* Type);

  TernaryOp getOpcode() const { return TernaryOp(getRawOpcode()); }
  const Init* getLHS() const { return getOperand(0); }
  const Init* getMHS() const { return getOperand(1); }
  const Init* getRHS() const { return getOperand(2); }

  static bool classof(const Init* V) { return V->getKind() == Kind::TernOp; }

private:
  friend class Pool;
  TernOpInit(uint8_t Opcode, ArrayRef<const Init*> Operands, const RecTy* Type)
      : OpInit(Kind::TernOp, Opcode, Operands, Type) {}
};

/// The folded `!strconcat` of one or more values, grouped from the right.
const Init* concatenateStrings(ArrayRef<const Init*> Pieces);

inline const Init* concatenateStrings(const Init* LHS, const Init* RHS) {
  return concatenateStrings({LHS, RHS});
}

} // namespace vorn
