// Matchables: each is one way to write one instruction in one assembler variant.

#pragma once

#include "Asm/AsmTokenizer.h"
#include "Asm/ClassInfo.h"
#include "Target/CodeGenInstAlias.h"
#include "Target/CodeGenInstruction.h"
#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn {

class AsmMatcherInfo;
class Record;

/// A `Predicate` record that takes part in matching.
struct SubtargetFeatureInfo {
  const Record* TheDef;
  unsigned Index; ///< Its bit in the feature masks.

  std::string getEnumName() const;
};

/// The statement that an instruction or an alias describes, and the machine instruction it becomes.
class MatchableInfo {
public:
  /// What the statement must have at one position.
  struct AsmOperand {
    std::string Token;
    const Record* SingletonReg = nullptr; ///< The register that the token names, if any.
    const ClassInfo* Class = nullptr;

    /// The operand of the instruction or alias that it fills; empty for literal text.
    StringRef SrcOpName = {};
    int SubOpIdx = -1; ///< The part of that operand, or -1 for all of it.

    /// The "name" of a token "$name" or "${name}"; nothing for other tokens, "$1" included.
    std::optional<StringRef> getReferencedName() const;
  };

  // The sources of the machine instruction's operands.
  struct RenderAsmOperand {
    unsigned AsmOperandNum;
    unsigned MINumOperands; ///< How many machine operands it makes. The other sources make one.
  };
  struct TiedOperand {
    unsigned TiedOperandNum; ///< The machine operand to copy.
  };
  struct ImmOperand {
    int64_t ImmVal;
  };
  struct RegOperand {
    const Record* Register; ///< Null for no register.
  };
  using ResOperand = std::variant<RenderAsmOperand, TiedOperand, ImmOperand, RegOperand>;

  explicit MatchableInfo(const CodeGenInstruction& Inst);
  explicit MatchableInfo(const CodeGenInstAlias& Alias);

  /// Reads the assembly string and the predicates, and adds the registers that the string names.
  void initialize(const AsmMatcherInfo& Info, SetVector<const Record*>& SingletonRegisters,
                  const AsmVariantInfo& Variant);

  /// False for an instruction that is to be left out. All other faults are fatal errors.
  bool validate(StringRef CommentDelimiter) const;

  /// Gives each asm operand its class and its source, and fills `ResOperands`.
  void bindOperands(AsmMatcherInfo& Info);

  /// Drops the left operand of a constraint "$a = $b" from the statement; the right one fills both.
  void makeTwoOperandAlias(StringRef Constraint);

  /// Compares the statements that two matchables accept. The classes must be sorted.
  std::strong_ordering compareSyntax(const MatchableInfo& Other) const;

  /// The order in which the matcher tries its candidates: the more specific one first.
  bool operator<(const MatchableInfo& Other) const;

  /// Whether some statement might fit both while neither is the more specific. The classes must
  /// be sorted.
  bool couldMatchAmbiguouslyWith(const MatchableInfo& Other) const;

  const CodeGenInstruction& getResultInst() const { return *ResultInst; }
  bool isAlias() const { return Alias; }

  /// Ends the run with an error at the record.
  [[noreturn]] void fail(const Twine& Message) const;
  void dump() const;

  const Record* TheDef; ///< The instruction or the alias.
  std::string AsmString;
  int AsmVariantID = 0;
  std::string Mnemonic; ///< Empty if the string begins with an operand.
  std::vector<AsmOperand> AsmOperands;
  SmallVector<ResOperand, 4> ResOperands;
  SmallVector<const SubtargetFeatureInfo*, 4> RequiredFeatures;
  bool HasDeprecation = false;
  bool UseInstAsmMatchConverter = true;
  std::string ConversionSignature; ///< Set from the conversion table before any text is written.

private:
  void collectRequiredFeatures(const AsmMatcherInfo& Info);
  void buildInstructionOperandReference(AsmMatcherInfo& Info, StringRef Name, unsigned Index);
  void buildAliasOperandReference(AsmMatcherInfo& Info, StringRef Name, AsmOperand& Op) const;
  void buildInstructionResultOperands();
  void renderSubOperands(const CGIOperandList::OperandInfo& Operand, unsigned First);
  void buildAliasResultOperands();
  ResOperand getAliasResultOperand(unsigned Index) const;
  std::optional<unsigned> findAsmOperandNamed(StringRef Name) const;
  unsigned findConstraintOperand(StringRef Name, StringRef Role) const;

  const CodeGenInstruction* ResultInst;
  const CodeGenInstAlias* Alias = nullptr;
};

} // namespace vorn
