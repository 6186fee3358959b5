// The bases of a target's assembly parser and of the operands that it parses.

#pragma once

#include "Basics.h"
#include "MCSubtargetInfo.h"
#include "vorn/MC/MCInst.h"

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

inline unsigned countPopulation(uint64_t Bits) { return std::popcount(Bits); }

/// A literal token, a register or an immediate. The class <Target>Operand adds the predicate and
/// render methods of the target's operand classes.
class MCParsedAsmOperand {
public:
  explicit MCParsedAsmOperand(StringRef Token) : Token(Token) {}
  explicit MCParsedAsmOperand(MCOperand Value) : Value(Value) {}
  virtual ~MCParsedAsmOperand() = default;

  bool isToken() const { return !Token.empty(); }
  bool isReg() const { return Value.isReg(); }
  bool isImm() const { return Value.isImm(); }
  StringRef getToken() const { return Token; }
  unsigned getReg() const { return Value.getReg(); }
  int64_t getImm() const { return Value.getImm(); }

  void addRegOperands(MCInst& Inst, unsigned) const {
    Inst.addOperand(MCOperand::createReg(getReg()));
  }
  void addImmOperands(MCInst& Inst, unsigned) const {
    Inst.addOperand(MCOperand::createImm(getImm()));
  }

  // What matching for inline assembly finds out.
  void setMCOperandNum(unsigned Number) { MCOperandNum = Number; }
  void setConstraint(StringRef Letter) { Constraint = Letter; }
  unsigned MCOperandNum = 0;
  StringRef Constraint;

private:
  std::string Token;
  MCOperand Value;
};

using OperandVector = std::vector<std::unique_ptr<MCParsedAsmOperand>>;

/// The base of the class that includes the section GET_ASSEMBLER_HEADER.
class MCTargetAsmParser {
public:
  enum MatchCode {
    Match_Success,
    Match_MnemonicFail,
    Match_InvalidOperand, ///< The error information is the index of the operand.
    Match_MissingFeature, ///< The error information is a mask of the features.
    FirstTargetMatchCode, ///< Where the section GET_OPERAND_DIAGNOSTIC_TYPES may go on.
  };

  virtual ~MCTargetAsmParser() = default;

  /// A mask that `ComputeAvailableFeatures` made.
  uint64_t getAvailableFeatures() const { return AvailableFeatures; }
  void setAvailableFeatures(uint64_t Features) { AvailableFeatures = Features; }

  /// A second chance for an operand that is not of the class.
  virtual unsigned validateTargetOperandClass(MCParsedAsmOperand&, unsigned) {
    return Match_InvalidOperand;
  }
  /// A last chance to refuse an instruction.
  virtual unsigned checkTargetMatchPredicate(MCInst&) { return Match_Success; }

  virtual void convertToMapAndConstraints(unsigned Kind, const OperandVector& Operands) = 0;

private:
  uint64_t AvailableFeatures = 0;
};

} // namespace vorn
