// The operands of an instruction.
//
// An operand is one argument of the instruction's output or input dag. A complex operand stands for
// several machine operands, its sub-operands. Machine operands are numbered from 0 across the whole
// instruction; that is the flat operand number.

#pragma once

#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringRef.h"

#include <string>
#include <utility>
#include <vector>

namespace vorn {

class DagInit;
class Record;

/// The class of a `RegisterOperand`; any other record itself.
const Record* stripRegisterOperand(const Record* R);

/// Whether `R` is the record that stands for no register in the result of an alias or a pseudo.
bool isZeroReg(const Record* R);

/// The operands of one instruction, outputs first.
class CGIOperandList {
public:
  /// An operand index and a sub-operand index.
  using SubOperand = std::pair<unsigned, unsigned>;

  /// What the register allocator must respect for one machine operand.
  class ConstraintInfo {
  public:
    enum ConstraintKind { None, EarlyClobber, Tied };

    ConstraintInfo() = default;
    static ConstraintInfo getEarlyClobber() { return {EarlyClobber, 0}; }
    static ConstraintInfo getTied(unsigned FlatOperand) { return {Tied, FlatOperand}; }

    bool isNone() const { return Kind == None; }
    bool isEarlyClobber() const { return Kind == EarlyClobber; }
    bool isTied() const { return Kind == Tied; }

    /// The flat number of the earlier machine operand that this one is tied to.
    unsigned getTiedOperand() const { return TiedOperand; }

  private:
    ConstraintInfo(ConstraintKind Kind, unsigned TiedOperand)
        : Kind(Kind), TiedOperand(TiedOperand) {}

    ConstraintKind Kind = None;
    unsigned TiedOperand = 0;
  };

  /// One operand.
  struct OperandInfo {
    const Record* OperandRec = nullptr;
    std::string Name; ///< Without the "$".
    std::string PrintMethod = "printOperand";
    std::string EncoderMethod; ///< Empty for the default encoder.
    /// Qualified, such as "MCOI::OPERAND_REGISTER"; the text lives as long as the program, so
    /// that copying an operand copies no text.
    StringRef OperandType;
    unsigned FirstMIOperand = 0;
    unsigned MINumOperands = 1;
    std::vector<bool> DoNotEncode; ///< Per sub-operand; a missing bit reads as false.

    /// The sub-operands of an `Operand` record, null for other kinds. It may have no arguments.
    const DagInit* MIOperandInfo = nullptr;

    std::vector<ConstraintInfo> Constraints; ///< One per machine operand.

    /// The number of arguments of `MIOperandInfo`; 0 without one.
    unsigned getNumSubOperands() const;

    /// The record of one of them; an argument that is no record is a fatal error.
    const Record* getSubOperandRecord(unsigned SubIndex) const;
  };

  /// What an operand's record alone decides about the operands it makes.
  struct RecordDescription {
    OperandInfo Operand;    ///< Without a name and a place.
    bool MakesEntry = true; ///< False for "variable_ops".
    bool IsPredicate = false;
    bool IsOptionalDef = false; ///< And no predicate.
  };

  /// The operand records described so far. Many instructions share operand records, so the
  /// instructions of a target are read with one of these.
  using RecordDescriptions = DenseMap<const Record*, RecordDescription>;

  /// The list of the instruction `R`. `Known`, if given, holds the operand records described for
  /// earlier instructions, and takes those described now.
  explicit CGIOperandList(const Record* R, RecordDescriptions* Known = nullptr);

  const Record* TheDef;

  /// The number of arguments of the output dag. A `variable_ops` among them counts but makes no
  /// entry, so this can exceed `size()`.
  unsigned NumDefs = 0;

  std::vector<OperandInfo> OperandList;
  bool isPredicable = false;
  bool hasOptionalDef = false;
  bool isVariadic = false;

  bool empty() const { return OperandList.empty(); }
  unsigned size() const { return OperandList.size(); }
  const OperandInfo& operator[](unsigned Index) const { return OperandList[Index]; }
  const OperandInfo& back() const { return OperandList.back(); }
  auto begin() const { return OperandList.begin(); }
  auto end() const { return OperandList.end(); }

  /// The number of machine operands of all operands together.
  unsigned getNumFlatOperands() const {
    return empty() ? 0 : back().FirstMIOperand + back().MINumOperands;
  }

  /// Sets `Index` if an operand has this name. No operand has the empty name.
  bool hasOperandNamed(StringRef Name, unsigned& Index) const;

  /// The index of the operand of this name; a fatal error if there is none.
  unsigned getOperandNamed(StringRef Name) const;

  /// Resolves "$name" or "$name.subname"; anything else is a fatal error.
  SubOperand ParseOperandName(StringRef Op, bool AllowWholeOperand) const;

  unsigned getFlatOperandNumber(SubOperand Op) const {
    return OperandList[Op.first].FirstMIOperand + Op.second;
  }

  /// The inverse of `getFlatOperandNumber`. Requires `Flat < getNumFlatOperands()`.
  SubOperand getSubOperandNumber(unsigned Flat) const;

  /// Whether "DisableEncoding" names this machine operand. Requires `Flat < getNumFlatOperands()`.
  bool isFlatOperandNotEmitted(unsigned Flat) const;

  /// Marks the sub-operands that a "DisableEncoding" string lists.
  void ProcessDisableEncoding(StringRef DisableEncoding);

  /// Applies one comma-separated piece of a "Constraints" string.
  void ParseConstraint(StringRef Piece);

private:
  void addOperands(const DagInit* Dag, unsigned FirstPosition, RecordDescriptions& Known);
  /// What follows from an operand's record alone.
  RecordDescription describeRecord(const Record* Rec) const;
  void parseTie(StringRef Piece);
  void constrain(SubOperand Op, StringRef Reference, ConstraintInfo Constraint);
};

} // namespace vorn
