// -gen-register-info: the backend whose sections the RegisterInfo*.cpp files write, and what they
// share.

#pragma once

#include "EmitterSupport.h"
#include "SequenceToOffsetTable.h"
#include "Target/CodeGenRegisters.h"
#include "Target/CodeGenTarget.h"
#include "vorn/Support/raw_ostream.h"

#include <string>
#include <vector>

namespace vorn {

class DwarfRegMap;
struct PackedLists;

/// Writes the four sections of the register information of one target.
class RegisterInfoEmitter {
public:
  RegisterInfoEmitter(RecordKeeper& Records, raw_ostream& OS);

  void run();

private:
  /// Ends the run if two names that the output declares meet in one scope.
  void checkNames(const DwarfRegMap& Dwarf) const;

  void runEnums();
  void runMCDesc(const DwarfRegMap& Dwarf, const PackedLists& Lists);
  void runTargetHeader();
  void runTargetDesc(const DwarfRegMap& Dwarf);

  // Parts of the last section.
  void emitSubRegIndexTables();
  void emitSubRegFunctions();
  void EmitRegUnitPressure();
  void emitConstructor(const DwarfRegMap& Dwarf);
  void emitCalleeSavedRegs();

  static constexpr SectionStyle Style = {.EmptyLineBefore = true};

  RecordKeeper& Records;
  raw_ostream& OS;
  const CodeGenTarget Target;
  CodeGenRegBank& Bank;
  const std::string ClassName; ///< The name of the generated class.
};

/// Checks what the last section's tables hold and the bank has not checked: the classes that
/// `getSubClassWithSubReg` numbers, then the weights of the units.
void checkTargetDescRanges(const CodeGenRegBank& Bank);

/// Reports that a value of `R` does not fit the generated table that holds it.
[[noreturn]] void reportOutOfRange(StringRef What, const Record* R);

/// The width of the words in which the consumer keeps masks of classes and of registers.
inline constexpr unsigned MaskWordBits = 32;

/// Writes `Bits` as hexadecimal array elements of `Width` bits each, lowest bits first.
void writeMaskWords(const BitVector& Bits, unsigned Width, raw_ostream& OS);

/// Sub-register indices by number, and a table of such lists.
using SubRegIndexList = std::vector<unsigned>;
using SubRegIndexTable = SequenceToOffsetTable<SubRegIndexList>;

/// Prints an element of a table of numbers.
inline void printInt(raw_ostream& OS, int Value) { OS << Value; }

} // namespace vorn
