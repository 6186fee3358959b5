// How the matcher turns the operands of a matched statement into a machine instruction.
//
// Matchables that build theirs alike share a signature. A signature is a row of steps in a table of
// bytes, and a step is a conversion kind with one argument. Two generated functions run a row:
// one makes the machine operands, the other only numbers them for inline assembly.

#pragma once

#include "Asm/AsmMatcherInfo.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

/// One way to make machine operands, with its statements in each of the two functions.
struct ConversionKind {
  std::string Name;
  std::string ConvertCode = {};
  std::string ConstraintCode = {}; ///< Empty where that function does nothing for the kind.
  bool IsCustom = false;           ///< It calls a converter that makes the whole instruction.
  unsigned RenderCount = 0;        ///< The machine operands that a render method makes, else 0.
};

/// The distinct kinds and rows, each in order of first use, and the row of each matchable.
class ConversionTable {
public:
  /// Builds the rows of all matchables; a fault in one is a fatal error at its record.
  explicit ConversionTable(const AsmMatcherInfo& Info);

  /// The name of the matchable's row.
  const std::string& getSignature(const MatchableInfo& Matchable) const;

  /// Writes the enumerations, the table and the two functions that run its rows.
  void emit(raw_ostream& OS) const;

private:
  struct Step {
    uint8_t KindID;
    uint8_t Argument;
    bool operator==(const Step&) const = default;
  };
  struct Row {
    std::string Signature;
    std::vector<Step> Steps;
  };

  void add(const MatchableInfo& Matchable);
  unsigned getConverterOperandID(ConversionKind Kind);
  Step encode(ConversionKind Kind, unsigned Argument, const MatchableInfo& Matchable);
  void emitEnumerations(raw_ostream& OS) const;
  void emitRows(raw_ostream& OS) const;
  void emitLoop(std::string ConversionKind::*Code, raw_ostream& OS) const;

  const AsmMatcherInfo& Info;
  std::vector<ConversionKind> Kinds;
  StringMap<unsigned> KindIDs;
  DenseMap<const ClassInfo*, std::string> RenderKindNames;
  std::vector<Row> Rows;
  StringMap<unsigned> RowOfSignature;
  DenseMap<const MatchableInfo*, unsigned> RowOfMatchable;
  size_t Width = 2; ///< Two bytes for each step of the longest row, and one that ends it.
};

} // namespace vorn
