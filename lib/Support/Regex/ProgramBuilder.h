// Lays out the operations of a regular expression while it is parsed.

#pragma once

#include "Program.h"
#include "vorn/ADT/ArrayRef.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vorn::regex {

/// Appends to the operations of a program. What a function is to repeat or enclose always runs from
/// its Start to the end of the list.
class ProgramBuilder {
public:
  static constexpr unsigned Unlimited = ~0U;

  explicit ProgramBuilder(vorn_regprog& Program) : Program(Program), Ops(Program.Ops) {}

  size_t size() const { return Ops.size(); }
  /// Bounds multiply when they nest, so a short pattern can ask for more than any memory holds.
  /// Once this is true the operations are incomplete.
  bool isTooLarge() const { return size() > MaxOperations; }

  void emit(OpCode Code, size_t Operand = 0) { Ops.push_back(operation(Code, Operand)); }
  void emitCharacter(unsigned char C);
  void emitSet(const CharSet& Set);

  /// Returns the number of the group.
  size_t openGroup();
  /// Start is the size just after the group was opened.
  void closeGroup(size_t Group, size_t Start);
  /// Returns false if that group has not been closed.
  bool emitBackReference(unsigned Group);

  /// Turns what has been emitted into the first alternative of a choice. The result, a link, goes
  /// to the next call of addAlternative, whose own result goes to the next or to closeChoice.
  size_t openChoice(size_t Start);
  size_t addAlternative(size_t Link);
  void closeChoice(size_t Link);

  void repeat(size_t Start, unsigned Min, unsigned Max);
  void star(size_t Start);

private:
  static constexpr size_t MaxOperations = size_t(1) << 20;

  static Operation operation(OpCode Code, size_t Operand) {
    return {Code, static_cast<uint32_t>(Operand)};
  }
  void append(ArrayRef<Operation> More) { Ops.insert(Ops.end(), More.begin(), More.end()); }
  void enclose(size_t Start, OpCode Begin, OpCode End);
  void makeOptional(size_t Start);

  vorn_regprog& Program;
  std::vector<Operation>& Ops;
  std::unordered_map<CharSet, size_t> SetNumbers;
  /// What stands in for a reference to each of the closed groups from 1 to 9.
  std::array<std::optional<std::vector<Operation>>, 10> StandIns;
};

} // namespace vorn::regex
