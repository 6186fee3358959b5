// The tables that translate between register numbers and those of the DWARF debugging format.

#pragma once

#include "Target/CodeGenRegisters.h"
#include "vorn/Support/raw_ostream.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn {

class NameScope;

/// The DWARF numbers of all registers, in every numbering flavour. Without any, it writes nothing.
class DwarfRegMap {
public:
  /// The section for which text is written.
  enum class Mode {
    MC,          ///< Defines the tables, and installs them through the pointer `RI`.
    Constructor, ///< Declares the tables, and installs them in the object under construction.
  };

  explicit DwarfRegMap(const CodeGenRegBank& Bank);

  void EmitRegMappingTables(Mode M, raw_ostream& OS) const;
  /// Writes the statements that install the tables which `DwarfFlavour` and `EHFlavour` select.
  void EmitRegMapping(Mode M, raw_ostream& OS) const;
  /// Enters the names of the tables and of their sizes.
  void declareNames(NameScope& Scope) const;

private:
  struct Direction;

  /// As written: the tables keep the low 32 bits, but which rows they have depends on all 64.
  struct Numbers {
    std::vector<int64_t> Own;       ///< By flavour.
    std::vector<int64_t> Described; ///< Those of the register's "DwarfAlias", or else its own.
  };

  void resolveAliases(const CodeGenRegBank& Bank);
  std::string getTableName(const Direction& Dir, StringRef Kind, size_t Flavour) const;
  /// Write the rows of one table, and say whether there were any.
  bool emitReverseRows(size_t Flavour, raw_ostream& OS) const;
  bool emitForwardRows(size_t Flavour, raw_ostream& OS) const;

  static const Direction Directions[2];

  const std::string Namespace;
  std::map<const Record*, Numbers, LessRecordRegister> NumbersOf;
  size_t NumFlavours = 0;
};

} // namespace vorn
