// The root of the target model, from which backends reach instructions, registers and scheduling.

#pragma once

#include "Target/CodeGenInstruction.h"
#include "Target/RecordTable.h"
#include "Target/ValueTypes.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/StringRef.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class CodeGenRegBank;
class CodeGenRegister;
class CodeGenSchedModels;
class Record;
class RecordKeeper;

/// The record's name, preceded by its "Namespace" and "::" if it has one.
std::string getQualifiedName(const Record* R);

/// One target description. Its parts are built on first use, so a backend pays for and sees the
/// errors of only those it asks for. Once built they never move.
class CodeGenTarget {
public:
  /// Whether the backend writes the instructions' names as C++ names, so that each must be an
  /// identifier; one that quotes them only in strings and comments takes any name.
  enum class InstructionNames : bool { Quoted, Spelled };

  /// Finds the one `Target` record; none or several is a fatal error.
  explicit CodeGenTarget(RecordKeeper& Records, InstructionNames Names = InstructionNames::Spelled);
  ~CodeGenTarget();

  const Record* getTargetRecord() const { return TargetRec; }
  const std::string& getName() const;
  const Record* getInstructionSet() const;

  /// The parser that `-asmparsernum` selects.
  const Record* getAsmParser() const;
  const Record* getAsmParserVariant(unsigned Index) const;
  unsigned getAsmParserVariantCount() const;

  /// The writer that `-asmwriternum` selects.
  const Record* getAsmWriter() const;

  /// Whether an instruction that no pattern describes is taken to have side effects.
  bool guessInstructionProperties() const;

  /// A record that is no instruction is a fatal error. The result is writable for flag inference.
  CodeGenInstruction& getInstruction(const Record* InstRec) const;

  /// The instructions as every generated file numbers them: the fixed target-independent ones,
  /// then the others by name.
  const std::vector<const CodeGenInstruction*>& getInstrsByEnum() const;

  /// The namespace of the target's first own instruction; empty if it has none.
  std::string getInstNamespace() const;

  /// Reverses the "Inst" field of every encodable instruction record if the instruction set asks
  /// for it. Call it once, before reading any encoding.
  void reverseBitsForLittleEndianEncoding();

  CodeGenRegBank& getRegBank() const;

  /// The `RegAltNameIndex` records, sorted by `LessRecord`.
  const std::vector<const Record*>& getAltNameIndices() const;

  /// The first register with this assembly name, or null.
  const CodeGenRegister* getRegisterByName(StringRef Name) const;

  /// The types of all classes that hold the register, ascending and without duplicates.
  const std::vector<MVT::SimpleValueType>& getRegisterVTs(const Record* Reg) const;

  /// The first type of the classes that hold the register: `MVT::Other` if no class does, and
  /// nothing if they disagree.
  std::optional<MVT::SimpleValueType> getRegisterValueType(const Record* Reg) const;

  /// The types of all register classes, ascending and without duplicates.
  ArrayRef<MVT::SimpleValueType> getLegalTypes() const;

  CodeGenSchedModels& getSchedModels() const;

private:
  const Record* getListElement(StringRef Field, unsigned Index, StringRef What) const;
  void ReadInstructions() const;
  /// Null for a record that is no instruction.
  CodeGenInstruction* findInstruction(const Record* R) const;
  void ComputeInstrsByEnum() const;
  void ReadRegAltNameIndices() const;
  void ReadLegalValueTypes() const;
  void computeRegisterVTs() const;

  RecordKeeper& Records;
  const Record* TargetRec;
  InstructionNames Names;

  mutable std::vector<CodeGenInstruction> InstructionsByName;
  /// Null for other records. Saves 7 to 9 M instructions of each pattern action over a hash map
  /// on a target of 20,000 instructions.
  mutable RecordTable<CodeGenInstruction*> InstructionsByID;
  mutable std::unique_ptr<CodeGenRegBank> RegBank;
  mutable std::vector<const Record*> AltNameIndices;
  mutable std::vector<MVT::SimpleValueType> LegalValueTypes;
  mutable std::vector<std::vector<MVT::SimpleValueType>> RegisterVTs; ///< By register number.
  mutable DenseMap<const Record*, std::optional<MVT::SimpleValueType>> RegisterValueTypes;
  mutable std::unique_ptr<CodeGenSchedModels> SchedModels;
  mutable std::vector<const CodeGenInstruction*> InstrsByEnum;
};

} // namespace vorn
