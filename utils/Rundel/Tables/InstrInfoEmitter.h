// -gen-instr-info: the backend whose sections the InstrInfo*.cpp files write.

#pragma once

#include "Patterns/CodeGenDAGPatterns.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class InstrMapTables;
class raw_ostream;

/// What the section of instruction descriptors prints, made and checked before any text.
struct InstrDescriptorTables {
  /// A distinct list of implicitly used or defined registers, spelled, with the name it is
  /// declared under.
  struct ImplicitList {
    std::string Name;
    std::vector<std::string> Registers;
  };

  /// The fields of one instruction's descriptor that are worked out from its record.
  struct Descriptor {
    std::string ImplicitUses;
    std::string ImplicitDefs;
    std::string OperandInfo;
    int64_t Size = 0;
    unsigned SchedClass = 0;
    uint64_t TargetFlags = 0;
    std::string Deprecation;
  };

  /// The implicit lists, in the order they are declared.
  std::vector<ImplicitList> ImplicitLists;
  /// The distinct arrays of operand descriptions as names and elements, in the order they are
  /// declared.
  std::vector<std::pair<std::string, std::string>> OperandInfos;
  /// One descriptor for each instruction, by opcode.
  std::vector<Descriptor> Descriptors;
};

/// Where the named operands lie in the instructions that ask for a table of them.
struct NamedOperandTable {
  /// From the number of a name to the first machine operand of that name.
  using Layout = std::map<unsigned, unsigned>;

  explicit NamedOperandTable(const CodeGenTarget& Target);

  /// Names are numbered in order of first appearance.
  std::map<StringRef, unsigned> NameNumbers;
  std::map<Layout, std::vector<const Record*>> InstructionsByLayout;
};

/// Writes the opcodes, the descriptors and the operand tables of one target's instructions.
class InstrInfoEmitter {
public:
  explicit InstrInfoEmitter(RecordKeeper& Records);

  void run(raw_ostream& OS) const;

private:
  // InstrInfoEmitter.cpp
  /// Ends the run unless the namespace of the instructions can be spelled.
  void checkNamespace() const;
  /// Ends the run unless there are instructions and their enumerations can be spelled.
  void checkEnums() const;
  /// Ends the run if an instruction, a relation or a feature has a name that the instruction
  /// information, or the register enumeration included beside it, declares already in its
  /// namespace.
  void checkInstructionNames(const InstrMapTables& Mappings) const;
  /// Ends the run if a register enumerated in `vorn` itself has the name of a table, a function or
  /// a namespace that the instruction information declares there.
  void checkTableNames(const InstrDescriptorTables& Tables) const;
  void emitEnums(raw_ostream& OS) const;
  void emitClassDeclaration(raw_ostream& OS) const;
  void emitClassConstructor(raw_ostream& OS) const;
  std::string getInitCall() const;

  // InstrInfoDescriptors.cpp
  InstrDescriptorTables buildDescriptors() const;
  void emitDescriptors(const InstrDescriptorTables& Tables, raw_ostream& OS) const;

  // InstrInfoOperands.cpp
  /// Ends the run unless each named operand type can be an enumerator.
  void checkOperandTypes() const;
  void emitNamedOperands(const NamedOperandTable& Table, raw_ostream& OS) const;
  void emitOperandTypes(raw_ostream& OS) const;

  const RecordKeeper& Records;

  /// Built for the flags that it infers for the instructions of its target. It stays to the end of
  /// the run, as the records do.
  const CodeGenDAGPatterns& Patterns;

  const CodeGenTarget& Target;
  const CodeGenSchedModels& SchedModels;
  const std::string Namespace;
};

} // namespace vorn
