// The text of matcher steps in debug traces.

#include "ISel/DAGISelMatcher.h"

#include "Patterns/PatternToMatch.h"
#include "Patterns/TreePatternNode.h"
#include "Target/CodeGenInstruction.h"
#include "Target/CodeGenRegisters.h"
#include "Target/ComplexPattern.h"
#include "Target/ValueTypes.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {
namespace {

// The two overloads let one body of printCases serve both switches, whose labels are node infos in
// one and value types in the other.
std::string getLabelText(const SDNodeInfo* Opcode) { return Opcode->getEnumName(); }
std::string getLabelText(MVT::SimpleValueType Type) { return getEnumName(Type); }

// Takes either kind of switch. Labels and Branches run in parallel, so Labels[I] is the case that
// leads to Branches[I]. The caller has already indented the first line; the case lines and the
// closing brace return to that column, and the steps of a case stand two further in.
void printCases(const auto& Switch, raw_ostream& OS, unsigned Indent) {
  OS << getKindName(Switch.getKind()) << ": {\n";
  for (size_t I = 0; I != Switch.Labels.size(); ++I) {
    OS.indent(Indent) << "case " << getLabelText(Switch.Labels[I]) << ":\n";
    Switch.Branches[I]->print(OS, Indent + 2);
  }
  OS.indent(Indent) << "}\n";
}

// Prints the branches in the order in which they are tried. With Indent 4 their steps start at
// column 6, and scopes nested in them go two deeper each time.
void printScope(const ScopeMatcher& Scope, raw_ostream& OS, unsigned Indent) {
  OS << "Scope\n";
  for (const MatcherChain& Branch : Scope.Branches) {
    // A branch may be null. It gets a line of its own, as there is no step to call print on.
    if (Branch)
      Branch->print(OS, Indent + 2);
    else
      OS.indent(Indent + 1) << "NULL POINTER\n";
  }
}

// Ends all its lines itself, unlike the functions that print a step of one line. Only Src and Dst
// are indented here, since printImpl has indented the first line.
void printCompletion(const PatternToMatch& Pattern, raw_ostream& OS, unsigned Indent) {
  OS << "CompleteMatch <todo args>\n";
  OS.indent(Indent) << "Src = " << *Pattern.getSrcPattern() << '\n';
  OS.indent(Indent) << "Dst = " << *Pattern.getDstPattern() << '\n';
}

raw_ostream& operator<<(raw_ostream& OS, const MachineNode& Node) {
  OS << Node.Instruction->getOpcodeName() << ": <todo flags> ";
  for (const MVT::SimpleValueType VT : Node.VTs)
    OS << ' ' << getEnumName(VT);
  OS << '(';
  for (const unsigned Slot : Node.Operands)
    OS << Slot << ' ';
  return OS << ')';
}

// These print a step that takes one line, without the line end.

raw_ostream& printMoveOrRecord(const Matcher& M, raw_ostream& OS) {
  const StringRef Name = getKindName(M.getKind());
  switch (M.getKind()) {
    case Matcher::RecordNode:
      return OS << "Record";
    case Matcher::RecordChild:
      return OS << Name << ": " << cast<RecordChildMatcher>(M).ChildNo;
    case Matcher::MoveChild:
      return OS << Name << ' ' << cast<MoveChildMatcher>(M).ChildNo;
    // A kind without a case above is shown by its name alone, so a new step with operands needs a
    // case here for them to appear in a trace.
    default:
      return OS << Name;
  }
}

raw_ostream& printCheck(const Matcher& M, raw_ostream& OS) {
  const StringRef Name = getKindName(M.getKind());
  switch (M.getKind()) {
    case Matcher::CheckSame:
      return OS << Name << ' ' << cast<CheckSameMatcher>(M).MatchNumber;
    // The child number goes into the middle of the name, as in CheckChild2Same. MatchNumber is not
    // printed, so steps that differ only in that look the same in a trace.
    case Matcher::CheckChildSame:
      return OS << "CheckChild" << cast<CheckChildSameMatcher>(M).ChildNo << "Same";
    case Matcher::CheckPatternPredicate:
      return OS << Name << ' ' << cast<CheckPatternPredicateMatcher>(M).Predicate;
    // Shown by the name of its function. The number that the table uses is only given out later,
    // by SupportFunctions.
    case Matcher::CheckPredicate:
      return OS << Name << ' ' << cast<CheckPredicateMatcher>(M).Predicate.getFnName();
    case Matcher::CheckOpcode:
      return OS << Name << ' ' << cast<CheckOpcodeMatcher>(M).Opcode.getEnumName();
    // ResNo matters when reading a trace of the optimiser: only a check of result 0 can become a
    // CheckChildType or be answered by a type switch.
    case Matcher::CheckType: {
      const auto& Check = cast<CheckTypeMatcher>(M);
      return OS << Name << ' ' << getEnumName(Check.Type) << ", ResNo=" << Check.ResNo;
    }
    case Matcher::CheckChildType: {
      const auto& Check = cast<CheckChildTypeMatcher>(M);
      return OS << Name << ' ' << Check.ChildNo << ' ' << getEnumName(Check.Type);
    }
    case Matcher::CheckInteger:
      return OS << Name << ' ' << cast<CheckIntegerMatcher>(M).Value;
    case Matcher::CheckChildInteger: {
      const auto& Check = cast<CheckChildIntegerMatcher>(M);
      return OS << Name << ' ' << Check.ChildNo << ' ' << Check.Value;
    }
    // The names of condition codes and value types are held without their enum, so the prefix is
    // added here.
    case Matcher::CheckCondCode:
      return OS << Name << " ISD::" << cast<CheckCondCodeMatcher>(M).Name;
    case Matcher::CheckValueType:
      return OS << Name << " MVT::" << cast<CheckValueTypeMatcher>(M).Name;
    case Matcher::CheckAndImm:
      return OS << Name << ' ' << cast<CheckAndImmMatcher>(M).Value;
    case Matcher::CheckOrImm:
      return OS << Name << ' ' << cast<CheckOrImmMatcher>(M).Value;
    case Matcher::CheckComplexPat:
      return OS << Name << ' ' << cast<CheckComplexPatMatcher>(M).Pattern.getSelectFunc();
    default:
      return OS << Name;
  }
}

raw_ostream& printResultStep(const Matcher& M, raw_ostream& OS) {
  const StringRef Name = getKindName(M.getKind());
  switch (M.getKind()) {
    case Matcher::EmitInteger: {
      const auto& Emit = cast<EmitIntegerMatcher>(M);
      return OS << Name << ' ' << Emit.Value << " VT=" << getEnumName(Emit.VT);
    }
    case Matcher::EmitStringInteger: {
      const auto& Emit = cast<EmitStringIntegerMatcher>(M);
      return OS << Name << ' ' << Emit.Value << " VT=" << getEnumName(Emit.VT);
    }
    // Reg may be null, which stands for no register and is printed as zero_reg.
    case Matcher::EmitRegister: {
      const auto& Emit = cast<EmitRegisterMatcher>(M);
      return OS << Name << ' ' << (Emit.Reg ? Emit.Reg->getName() : "zero_reg")
                << " VT=" << getEnumName(Emit.VT);
    }
    case Matcher::EmitConvertToTarget:
      return OS << Name << ' ' << cast<EmitConvertToTargetMatcher>(M).Slot;
    case Matcher::EmitNodeXForm: {
      const auto& Emit = cast<EmitNodeXFormMatcher>(M);
      return OS << Name << ' ' << Emit.Transform->getName() << " Slot=" << Emit.Slot;
    }
    // Both kinds keep their node in the common base class, so one cast serves them. When
    // contractCompletion turns an EmitNode into a MorphNodeTo it passes the same node on, and only
    // the name in the trace changes.
    case Matcher::EmitNode:
    case Matcher::MorphNodeTo:
      return OS << Name << ": " << cast<EmitNodeMatcherCommon>(M).Node;
    case Matcher::EmitMergeInputChains:
    case Matcher::EmitCopyToReg:
    case Matcher::MarkGlueResults:
      return OS << Name << " <todo: args>";
    default:
      return OS << Name;
  }
}

// Sorts the steps into three families; whatever is neither a move, a record nor a result step
// counts as a check. The line is left open for printImpl to end. Scopes, switches and completions
// must not come here, as they take several lines.
raw_ostream& printLine(const Matcher& M, raw_ostream& OS) {
  if (M.isMoveOrRecord())
    return printMoveOrRecord(M, OS);
  return M.isResultStep() ? printResultStep(M, OS) : printCheck(M, OS);
}

} // namespace

// Prints this step and all that follow it in the chain. Following the chain is a loop, so only
// branches, which come back here through printScope and printCases, deepen the recursion.
void Matcher::print(raw_ostream& OS, unsigned Indent) const {
  for (const Matcher* M = this; M; M = M->getNext())
    M->printImpl(OS, Indent);
}

// Indents the first line for every kind, so the functions called here must not do so again. The
// cases that return end their own lines; the default adds the line end that printLine leaves out.
void Matcher::printImpl(raw_ostream& OS, unsigned Indent) const {
  OS.indent(Indent);
  switch (Kind) {
    case Scope:
      return printScope(*cast<ScopeMatcher>(this), OS, Indent);
    case SwitchOpcode:
      return printCases(*cast<SwitchOpcodeMatcher>(this), OS, Indent);
    case SwitchType:
      return printCases(*cast<SwitchTypeMatcher>(this), OS, Indent);
    case CompleteMatch:
      return printCompletion(cast<CompleteMatchMatcher>(this)->Pattern, OS, Indent);
    default:
      printLine(*this, OS) << '\n';
  }
}

} // namespace vorn
