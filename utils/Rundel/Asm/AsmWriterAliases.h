// -gen-asm-writer: the aliases that the printer may print in place of an instruction.

#pragma once

#include "Asm/AsmWriterEmitter.h"
#include "Asm/IAPrinter.h"
#include "EmitterSupport.h"
#include "Target/CodeGenInstAlias.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/Support/raw_ostream.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

/// The aliases that can be printed, gathered and checked when it is made, and the functions that
/// print them.
class AliasWriter {
public:
  AliasWriter(const CodeGenTarget& Target, const RecordKeeper& Records,
              const PrinterClass& Printer);

  /// Writes the section PRINT_ALIAS_INSTR.
  void emit(raw_ostream& OS) const;

private:
  void collectAliases(const RecordKeeper& Records);
  size_t countBlanks(StringRef AsmString, const Record* Owner) const;
  std::optional<IAPrinter> makeCandidate(const CodeGenInstAlias& Alias);
  void addRecordOperand(IAPrinter& Candidate, StringRef Name, const Record* Type, unsigned OpIdx);
  std::optional<unsigned> getPrintMethodIndex(const Record* Type);
  unsigned getPredicateIndex(const Record* Type);
  void checkValidatorCalls(ArrayRef<IAPrinter> Candidates) const;

  void emitFunctionHead(raw_ostream& OS) const;
  void emitPrintAliasInstr(raw_ostream& OS) const;
  void emitPrintCustomAliasOperand(raw_ostream& OS) const;
  void emitValidatorHead(raw_ostream& OS) const;
  void emitValidator(raw_ostream& OS) const;

  const CodeGenTarget& Target;
  const PrinterClass& Printer;

  /// Both by the qualified name of the result instruction, in the order of trying.
  std::map<std::string, std::vector<std::pair<CodeGenInstAlias, int>>> Aliases;
  std::map<StringRef, std::vector<IAPrinter>> Cases;

  NumberedTexts PrintMethods;
  NumberedObjects<Record> PredicateTypes; ///< The operand types with a predicate.
  std::vector<StringRef> PredicateCodes;  ///< Parallel to `PredicateTypes`, if written.
};

} // namespace vorn
