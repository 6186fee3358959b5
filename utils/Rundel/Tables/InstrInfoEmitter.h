// -gen-instr-info: the backend whose sections the InstrInfo*.cpp files write.

#pragma once

#include "Patterns/CodeGenDAGPatterns.h"

#include <string>

namespace vorn {

class raw_ostream;

/// Writes the opcodes, the descriptors and the operand tables of one target's instructions.
class InstrInfoEmitter {
public:
  explicit InstrInfoEmitter(RecordKeeper& Records);

  void run(raw_ostream& OS) const;

private:
  // InstrInfoEmitter.cpp
  /// Ends the run unless the namespace of the instructions can be spelled.
  void checkNamespace() const;
  void emitEnums(raw_ostream& OS) const;
  void emitClassDeclaration(raw_ostream& OS) const;
  void emitClassConstructor(raw_ostream& OS) const;
  std::string getInitCall() const;

  // InstrInfoDescriptors.cpp
  void emitDescriptors(raw_ostream& OS) const;

  // InstrInfoOperands.cpp
  void emitNamedOperands(raw_ostream& OS) const;
  void emitOperandTypes(raw_ostream& OS) const;

  const RecordKeeper& Records;

  /// Built for the flags that it infers for the instructions of its target.
  const CodeGenDAGPatterns Patterns;

  const CodeGenTarget& Target;
  const CodeGenSchedModels& SchedModels;
  const std::string Namespace;
};

} // namespace vorn
