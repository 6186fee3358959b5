// The relation tables of the instruction information.

#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CodeGenTarget;
class NameScope;
class raw_ostream;
class RecordKeeper;

/// The section GET_INSTRMAP_INFO, with a function for each `InstrMapping` that leads from an opcode
/// to those of related instructions. Every relation is worked out, and refused if it must be, when
/// it is made.
class InstrMapTables {
public:
  InstrMapTables(const RecordKeeper& Records, const CodeGenTarget& Target);
  ~InstrMapTables();

  /// Writes the section, or nothing if there is no mapping.
  void emit(raw_ostream& OS) const;
  /// Enters into `Scope` the enumerators of the column values, which the section declares in the
  /// target's namespace beside a function for each relation, and adds them to `MadeUp`.
  void declareColumnValues(NameScope& Scope, std::vector<std::string>& MadeUp) const;

private:
  struct Relations;
  std::unique_ptr<const Relations> Made;
};

} // namespace vorn
