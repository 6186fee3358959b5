// The set expressions with which an InstRW record names its instructions.

#pragma once

namespace vorn {

class CodeGenTarget;
class SetTheory;

/// Teaches `Sets` the operators "instrs" and "instregex", and to expand InstRW records.
void addInstructionSets(SetTheory& Sets, const CodeGenTarget& Target);

} // namespace vorn
