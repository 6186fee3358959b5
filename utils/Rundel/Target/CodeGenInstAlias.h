// Instruction aliases: further assembly forms of an instruction.

#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CodeGenInstruction;
class CodeGenTarget;
class DagInit;
class Record;

/// One `InstAlias` record for one assembly variant, checked against its result instruction.
class CodeGenInstAlias {
public:
  /// What the alias puts into one operand or sub-operand of the result instruction.
  class ResultOperand {
  public:
    enum OperandKind { K_Record, K_Imm, K_Reg };

    static ResultOperand forRecord(std::string Name, const Record* R) {
      return {std::move(Name), R, 0, K_Record};
    }
    static ResultOperand forImm(int64_t Imm) { return {{}, nullptr, Imm, K_Imm}; }
    static ResultOperand forRegister(const Record* Reg) { return {{}, Reg, 0, K_Reg}; }

    OperandKind getKind() const { return Kind; }
    bool isRecord() const { return Kind == K_Record; }
    bool isImm() const { return Kind == K_Imm; }
    bool isReg() const { return Kind == K_Reg; }

    /// The argument name, or "name.subname" for a part of a complex operand. May be empty.
    const std::string& getName() const { return Name; }

    const Record* getRecord() const {
      assert(isRecord());
      return Rec;
    }

    int64_t getImm() const {
      assert(isImm());
      return Imm;
    }

    /// Null for `zero_reg`.
    const Record* getRegister() const {
      assert(isReg());
      return Rec;
    }

    unsigned getMINumOperands() const;

  private:
    ResultOperand(std::string Name, const Record* Rec, int64_t Imm, OperandKind Kind)
        : Name(std::move(Name)), Rec(Rec), Imm(Imm), Kind(Kind) {}

    std::string Name;
    const Record* Rec;
    int64_t Imm;
    OperandKind Kind;
  };

  CodeGenInstAlias(const Record* R, unsigned Variant, const CodeGenTarget& Target);

  const Record* TheDef;
  std::string AsmString; ///< Flattened for the variant.
  const DagInit* Result;
  const CodeGenInstruction* ResultInst;
  std::vector<ResultOperand> ResultOperands;

  /// For each result operand, the instruction operand that it fills and the sub-operand index, or
  /// -1 if it fills the whole operand.
  std::vector<std::pair<unsigned, int>> ResultInstOperandIndex;

private:
  void checkArgumentNames() const;
  unsigned matchOperand(unsigned OpIndex, unsigned ArgIndex, const CodeGenTarget& Target);
  void addResultOperand(ResultOperand Operand, unsigned OpIndex, int SubIndex);
  std::optional<ResultOperand> tryAliasOpMatch(unsigned ArgIndex, const Record* OperandRecord,
                                               bool WholeComplexOperand,
                                               const CodeGenTarget& Target) const;
  std::optional<ResultOperand> matchFixedRegister(unsigned ArgIndex, const Record* Reg,
                                                  const Record* OperandRecord,
                                                  const CodeGenTarget& Target) const;
  std::optional<ResultOperand> matchImmediate(unsigned ArgIndex) const;
  void requireArgument(unsigned ArgIndex) const;
  [[noreturn]] void reportMismatch(unsigned ArgIndex, const Record* OperandRecord) const;
  [[noreturn]] void reportBadArgument(unsigned ArgIndex, const std::string& Complaint) const;
};

} // namespace vorn
