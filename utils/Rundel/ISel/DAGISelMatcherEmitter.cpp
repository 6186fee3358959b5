// The text of the matcher table: an entry for each step, with its index and comments.

#include "ISel/DAGISelMatcherEmitter.h"

#include "ISel/DAGISelMatcher.h"
#include "ISel/DAGISelMatcherLayout.h"
#include "ISel/DAGISelSupportFunctions.h"
#include "Patterns/CodeGenDAGPatterns.h"
#include "Target/CodeGenRegisters.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/CommandLine.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace vorn {
namespace {

cl::opt<bool> OmitComments("omit-comments", cl::desc("Do not generate comments"), cl::init(false));

constexpr unsigned TopLevelIndent = 6;
constexpr unsigned CommentColumn = 30;
constexpr unsigned HistogramColumn = 40;

std::string onOneLine(std::string Text) {
  std::ranges::replace_if(
      Text, [](char C) { return C == '\n' || C == '\r'; }, ' ');
  return Text;
}

/// A description's text, quoted in a comment.
struct Quoted {
  StringRef Text;
};

raw_ostream& operator<<(raw_ostream& OS, Quoted Quote) {
  // Text without these bytes needs no escape, and most text is such.
  const StringRef Text = Quote.Text;
  if (Text.contains('*') || Text.contains('\\') || Text.contains('\n') || Text.contains('\r'))
    return OS << escapeForComment(Text);
  return OS << Text;
}

/// What a recorded slot holds. It may quote a node's record name, which may be any text; only a
/// line break in it could end the comment early, so a text without one is written as it stands.
struct SlotPurpose {
  StringRef Text;
};

raw_ostream& operator<<(raw_ostream& OS, SlotPurpose Purpose) {
  const StringRef Text = Purpose.Text;
  if (Text.contains('\n') || Text.contains('\r'))
    return OS << escapeForComment(Text);
  return OS << Text;
}

/// Counts the steps of each kind, up to the highest kind that occurs.
void BuildHistogram(const Matcher* M, std::vector<unsigned>& OpcodeFreq) {
  for (; M; M = M->getNext()) {
    if (M->getKind() >= OpcodeFreq.size())
      OpcodeFreq.resize(M->getKind() + 1);
    ++OpcodeFreq[M->getKind()];
    for (const MatcherChain& Branch : M->getBranches())
      BuildHistogram(Branch.get(), OpcodeFreq);
  }
}

/// Writes the selector for one tree, from its layout and the numbers of the code that its steps
/// call. Entries stand at column 2 * Indent.
///
/// Columns are counted from where the line began. Before its last padding a line holds only the
/// emitter's own text, with no tab and no line break, so its column is its length; text from the
/// description comes after the padding, and the line ends with it.
class MatcherTableEmitter {
public:
  MatcherTableEmitter(const Matcher* Root, const CodeGenDAGPatterns& CGP,
                      const MatcherLayout& Layout, const SupportFunctions& Support, raw_ostream& OS)
      : Root(Root), CGP(CGP), Layout(Layout), Support(Support), OS(OS) {
    TreeOS.SetBufferAndMode(TreePieces, sizeof(TreePieces),
                            raw_ostream::BufferKind::ProvidedBuffer);
  }

  void run();

private:
  void emitHistogram();
  void EmitMatcherChain(const Matcher* N, unsigned Indent, unsigned CurrentIdx);
  unsigned EmitMatcher(const Matcher& N, unsigned Indent, unsigned CurrentIdx);
  unsigned emitScope(const Matcher& Scope, unsigned Indent, unsigned CurrentIdx);
  unsigned emitSwitch(const Matcher& Switch, unsigned Indent, unsigned CurrentIdx);
  void emitMachineNode(const EmitNodeMatcherCommon& Emit, unsigned Indent);
  void emitCompletion(const CompleteMatchMatcher& Complete, unsigned Indent);
  void emitPatternComment(const PatternToMatch& Pattern, unsigned Indent);
  StringRef printTree(const TreePatternNode& Tree);

  /// An entry of one line.
  void emitLine(const Matcher& N);
  // Its kinds, without the line end.
  void emitMoveOrRecord(const Matcher& N);
  void emitCheck(const Matcher& N);
  void emitCodeCheck(const Matcher& N);
  void emitComplexPatternCheck(const CheckComplexPatMatcher& Check);
  void emitResultStep(const Matcher& N);
  void emitRegister(const EmitRegisterMatcher& Emit);
  void emitChainMerge(const EmitMergeInputChainsMatcher& Merge);

  unsigned nextBranchSize() { return Layout.getBranchSizes()[BranchesWritten++]; }
  unsigned nextCodeNumber() { return Layout.getCodeNumbers()[CodeCallsWritten++]; }

  void startEntry(unsigned Indent, unsigned CurrentIdx);
  void startLine() { LineStart = OS.tell(); }
  void padToColumn(unsigned Column);
  void EmitVBRValue(uint64_t Val);
  void emitSlots(ArrayRef<unsigned> Slots, StringRef CountComment = "");
  void noteSlots(unsigned First, unsigned Count);

  /// Writes the pieces in turn.
  void write(const auto&... Pieces) { (OS << ... << Pieces); }

  /// Writes the pieces unless comments are omitted.
  void note(const auto&... Pieces) {
    if (!OmitComments)
      write(Pieces...);
  }

  /// Starts a comment in the column for comments.
  void noteAside(const auto&... Pieces) {
    if (!OmitComments)
      padToColumn(CommentColumn);
    note("// ", Pieces...);
  }

  const Matcher* const Root;
  const CodeGenDAGPatterns& CGP;
  const MatcherLayout& Layout;
  const SupportFunctions& Support;
  raw_ostream& OS;
  /// The position in the output at which the current line began.
  uint64_t LineStart = 0;
  /// How many of the layout's branch sizes and code numbers have been written.
  size_t BranchesWritten = 0;
  size_t CodeCallsWritten = 0;

  /// A tree is printed in many small pieces, and quoted once it is whole. The text keeps its room
  /// from one tree to the next.
  std::string TreeText;
  char TreePieces[256];
  raw_string_ostream TreeOS{TreeText};
};

void MatcherTableEmitter::run() {
  OS << R"(// The main instruction selector code.
SDNode *SelectCode(SDNode *N) {
  // Some target values are emitted as 2 bytes, TARGET_VAL handles
  // this.
  #define TARGET_VAL(X) X & 255, unsigned(X) >> 8
  static const unsigned char MatcherTable[] = {
)";
  EmitMatcherChain(Root, TopLevelIndent, 0);
  assert(BranchesWritten == Layout.getBranchSizes().size() &&
         CodeCallsWritten == Layout.getCodeNumbers().size() && "The table and its layout disagree");
  OS << "    0\n  }; // Total Array size is " << Layout.getTotalSize() + 1 << " bytes\n\n";
  if (!OmitComments)
    emitHistogram();
  OS << R"(  #undef TARGET_VAL
  return SelectCodeCommon(N, MatcherTable,sizeof(MatcherTable));
}

)";
  Support.EmitPredicateFunctions(!OmitComments, OS);
}

void MatcherTableEmitter::emitHistogram() {
  std::vector<unsigned> OpcodeFreq;
  BuildHistogram(Root, OpcodeFreq);
  OS << "  // Opcode Histogram:\n";
  for (unsigned Kind = 0; Kind != OpcodeFreq.size(); ++Kind) {
    startLine();
    OS << "  // #OPC_" << getKindName(Matcher::MatcherKind(Kind));
    padToColumn(HistogramColumn);
    OS << " = " << OpcodeFreq[Kind] << '\n';
  }
  OS << '\n';
}

/// `CurrentIdx` is the index in the table of the first byte that is written.
void MatcherTableEmitter::EmitMatcherChain(const Matcher* N, unsigned Indent, unsigned CurrentIdx) {
  for (; N; N = N->getNext()) {
    startEntry(Indent, CurrentIdx);
    CurrentIdx += EmitMatcher(*N, Indent, CurrentIdx);
  }
}

/// Returns the bytes that the entry takes.
unsigned MatcherTableEmitter::EmitMatcher(const Matcher& N, unsigned Indent, unsigned CurrentIdx) {
  if (isa<ScopeMatcher>(N))
    return emitScope(N, Indent, CurrentIdx);
  if (isa<SwitchOpcodeMatcher, SwitchTypeMatcher>(N))
    return emitSwitch(N, Indent, CurrentIdx);
  if (const auto* Emit = dyn_cast<EmitNodeMatcherCommon>(&N))
    emitMachineNode(*Emit, Indent);
  else if (const auto* Complete = dyn_cast<CompleteMatchMatcher>(&N))
    emitCompletion(*Complete, Indent);
  else
    emitLine(N);
  return getPlainStepSize(N);
}

void MatcherTableEmitter::emitLine(const Matcher& N) {
  if (N.isMoveOrRecord())
    emitMoveOrRecord(N);
  else if (isa<CheckPatternPredicateMatcher, CheckPredicateMatcher, CheckComplexPatMatcher>(N))
    emitCodeCheck(N);
  else if (N.isSimplePredicate())
    emitCheck(N);
  else
    emitResultStep(N);
  OS << '\n';
}

unsigned MatcherTableEmitter::emitScope(const Matcher& Scope, unsigned Indent,
                                        unsigned CurrentIdx) {
  const ArrayRef<MatcherChain> Branches = Scope.getBranches();
  const unsigned Start = CurrentIdx;
  OS << "OPC_Scope, ";
  ++CurrentIdx;
  for (size_t I = 0; I != Branches.size(); ++I) {
    if (I != 0) {
      startEntry(Indent, CurrentIdx);
      note("/*Scope*/ ");
    }
    const unsigned Size = nextBranchSize();
    EmitVBRValue(Size);
    CurrentIdx += vbrSize(Size);
    note("/*->", CurrentIdx + Size, "*/");
    if (I == 0)
      noteAside(Branches.size(), " children in Scope");
    OS << '\n';
    EmitMatcherChain(Branches[I].get(), Indent + 1, CurrentIdx);
    CurrentIdx += Size;
  }
  startEntry(Indent, CurrentIdx);
  OS << "0, ";
  note("/*End of Scope*/");
  OS << '\n';
  return CurrentIdx + 1 - Start;
}

unsigned MatcherTableEmitter::emitSwitch(const Matcher& Switch, unsigned Indent,
                                         unsigned CurrentIdx) {
  const ArrayRef<MatcherChain> Branches = Switch.getBranches();
  const unsigned Start = CurrentIdx;
  const StringRef Name = getKindName(Switch.getKind());
  OS << "OPC_" << Name << ' ';
  note("/*", Branches.size(), " cases */");
  OS << ", ";
  ++CurrentIdx;
  for (size_t I = 0; I != Branches.size(); ++I) {
    if (I != 0) {
      startEntry(Indent, CurrentIdx);
      note("/*", Name, "*/ ");
    }
    const unsigned Size = nextBranchSize();
    EmitVBRValue(Size);
    if (const auto* ByOpcode = dyn_cast<SwitchOpcodeMatcher>(&Switch))
      OS << "TARGET_VAL(" << ByOpcode->Labels[I]->getEnumName() << "),";
    else
      OS << getEnumName(cast<SwitchTypeMatcher>(Switch).Labels[I]) << ',';
    CurrentIdx += vbrSize(Size) + getLabelSize(Switch);
    note("// ->", CurrentIdx + Size);
    OS << '\n';
    EmitMatcherChain(Branches[I].get(), Indent + 1, CurrentIdx);
    CurrentIdx += Size;
  }
  startEntry(Indent, CurrentIdx);
  OS << "0, ";
  note("// End", Name);
  OS << '\n';
  return CurrentIdx + 1 - Start;
}

void MatcherTableEmitter::emitMachineNode(const EmitNodeMatcherCommon& Emit, unsigned Indent) {
  const MachineNode& Node = Emit.Node;
  // The opcode's name is written in pieces, as a selector has tens of thousands of them.
  const CodeGenInstruction& Inst = *Node.Instruction;
  OS << "OPC_" << getKindName(Emit.getKind()) << ", TARGET_VAL(" << Inst.Namespace
     << "::" << Inst.TheDef->getName() << "), 0" << (Node.HasChain ? "|OPFL_Chain" : "")
     << (Node.HasInGlue ? "|OPFL_GlueInput" : "") << (Node.HasOutGlue ? "|OPFL_GlueOutput" : "")
     << (Node.HasMemRefs ? "|OPFL_MemRefs" : "");
  if (Node.NumFixedArityOperands != -1)
    OS << "|OPFL_Variadic" << Node.NumFixedArityOperands;
  OS << ",\n";

  startLine();
  padToColumn(2 * Indent + 4);
  OS << Node.VTs.size();
  note("/*#VTs*/");
  OS << ", ";
  for (const MVT::SimpleValueType VT : Node.VTs)
    OS << getEnumName(VT) << ", ";
  emitSlots(Node.Operands, "/*#Ops*/");
  if (const auto* Fresh = dyn_cast<EmitNodeMatcher>(&Emit); Fresh && !Node.VTs.empty()) {
    noteAside("Results =");
    noteSlots(Fresh->FirstResultSlot, Node.VTs.size());
  }
  OS << '\n';

  if (const auto* Morph = dyn_cast<MorphNodeToMatcher>(&Emit); Morph && !OmitComments)
    emitPatternComment(Morph->Pattern, Indent);
}

void MatcherTableEmitter::emitCompletion(const CompleteMatchMatcher& Complete, unsigned Indent) {
  OS << "OPC_CompleteMatch, ";
  emitSlots(Complete.Results);
  OS << '\n';
  if (OmitComments)
    OS << '\n';
  else
    emitPatternComment(Complete.Pattern, Indent);
}

void MatcherTableEmitter::emitPatternComment(const PatternToMatch& Pattern, unsigned Indent) {
  // The trees quote the names of records, which may hold line breaks.
  startLine();
  padToColumn(2 * Indent);
  OS << "// Src: " << Quoted{printTree(*Pattern.getSrcPattern())}
     << " - Complexity = " << Pattern.getPatternComplexity(CGP) << '\n';
  startLine();
  padToColumn(2 * Indent);
  OS << "// Dst: " << Quoted{printTree(*Pattern.getDstPattern())} << '\n';
}

/// The text stays valid until the next tree is printed.
StringRef MatcherTableEmitter::printTree(const TreePatternNode& Tree) {
  TreeText.clear();
  Tree.print(TreeOS);
  TreeOS.flush();
  return TreeText;
}

void MatcherTableEmitter::emitMoveOrRecord(const Matcher& N) {
  if (const auto* Move = dyn_cast<MoveChildMatcher>(&N)) {
    write("OPC_MoveChild, ", Move->ChildNo, ',');
  } else if (const auto* Child = dyn_cast<RecordChildMatcher>(&N)) {
    write("OPC_RecordChild", Child->ChildNo, ',');
    noteAside('#', Child->ResultNo, " = ", SlotPurpose{Child->WhatFor});
  } else {
    write("OPC_", getKindName(N.getKind()), ',');
    if (const auto* Current = dyn_cast<RecordMatcher>(&N))
      noteAside('#', Current->ResultNo, " = ", SlotPurpose{Current->WhatFor});
  }
}

/// The checks that the interpreter does by itself.
void MatcherTableEmitter::emitCheck(const Matcher& N) {
  switch (N.getKind()) {
    case Matcher::CheckSame:
      return write("OPC_CheckSame, ", cast<CheckSameMatcher>(N).MatchNumber, ',');
    case Matcher::CheckChildSame: {
      const auto& Check = cast<CheckChildSameMatcher>(N);
      return write("OPC_CheckChild", Check.ChildNo, "Same, ", Check.MatchNumber, ',');
    }
    case Matcher::CheckOpcode:
      return write("OPC_CheckOpcode, TARGET_VAL(", cast<CheckOpcodeMatcher>(N).Opcode.getEnumName(),
                   "),");
    case Matcher::CheckType:
      // The entry has no room for the number of the result.
      return write("OPC_CheckType, ", getEnumName(cast<CheckTypeMatcher>(N).Type), ',');
    case Matcher::CheckChildType: {
      const auto& Check = cast<CheckChildTypeMatcher>(N);
      return write("OPC_CheckChild", Check.ChildNo, "Type, ", getEnumName(Check.Type), ',');
    }
    case Matcher::CheckInteger:
      write("OPC_CheckInteger, ");
      return EmitVBRValue(cast<CheckIntegerMatcher>(N).Value);
    case Matcher::CheckChildInteger:
      write("OPC_CheckChild", cast<CheckChildIntegerMatcher>(N).ChildNo, "Integer, ");
      return EmitVBRValue(cast<CheckChildIntegerMatcher>(N).Value);
    case Matcher::CheckCondCode:
      return write("OPC_CheckCondCode, ISD::", cast<CheckCondCodeMatcher>(N).Name, ',');
    case Matcher::CheckValueType:
      return write("OPC_CheckValueType, MVT::", cast<CheckValueTypeMatcher>(N).Name, ',');
    case Matcher::CheckAndImm:
      write("OPC_CheckAndImm, ");
      return EmitVBRValue(cast<CheckAndImmMatcher>(N).Value);
    case Matcher::CheckOrImm:
      write("OPC_CheckOrImm, ");
      return EmitVBRValue(cast<CheckOrImmMatcher>(N).Value);
    case Matcher::CheckFoldableChainNode:
      return write("OPC_CheckFoldableChainNode,");
    default:
      vorn_unreachable("Not a check of the interpreter's own");
  }
}

/// The checks that call the target's code.
void MatcherTableEmitter::emitCodeCheck(const Matcher& N) {
  if (const auto* OfPattern = dyn_cast<CheckPatternPredicateMatcher>(&N)) {
    write("OPC_CheckPatternPredicate, ", nextCodeNumber(), ',');
    noteAside(Quoted{onOneLine(OfPattern->Predicate)});
  } else if (const auto* OfNode = dyn_cast<CheckPredicateMatcher>(&N)) {
    write("OPC_CheckPredicate, ", nextCodeNumber(), ',');
    noteAside(Quoted{OfNode->Predicate.getFnName()});
  } else {
    emitComplexPatternCheck(cast<CheckComplexPatMatcher>(N));
  }
}

void MatcherTableEmitter::emitComplexPatternCheck(const CheckComplexPatMatcher& Check) {
  const ComplexPattern& Pattern = Check.Pattern;
  OS << "OPC_CheckComplexPat, /*CP*/" << nextCodeNumber() << ", /*#*/" << Check.MatchNumber << ',';
  noteAside(Pattern.getSelectFunc(), ":$", Check.Name);
  noteSlots(Check.FirstResult, Pattern.getNumOperands());
  if (Pattern.hasProperty(SDNPHasChain))
    note(" + chain result");
}

void MatcherTableEmitter::emitResultStep(const Matcher& N) {
  switch (N.getKind()) {
    case Matcher::EmitInteger:
      write("OPC_EmitInteger, ", getEnumName(cast<EmitIntegerMatcher>(N).VT), ", ");
      return EmitVBRValue(cast<EmitIntegerMatcher>(N).Value);
    case Matcher::EmitStringInteger: {
      const auto& Emit = cast<EmitStringIntegerMatcher>(N);
      return write("OPC_EmitInteger, ", getEnumName(Emit.VT), ", ", Emit.Value, ',');
    }
    case Matcher::EmitRegister:
      return emitRegister(cast<EmitRegisterMatcher>(N));
    case Matcher::EmitConvertToTarget:
      return write("OPC_EmitConvertToTarget, ", cast<EmitConvertToTargetMatcher>(N).Slot, ',');
    case Matcher::EmitMergeInputChains:
      return emitChainMerge(cast<EmitMergeInputChainsMatcher>(N));
    case Matcher::EmitCopyToReg: {
      const auto& Copy = cast<EmitCopyToRegMatcher>(N);
      return write("OPC_EmitCopyToReg, ", Copy.SrcSlot, ", ",
                   getQualifiedName(Copy.DestReg->TheDef), ',');
    }
    case Matcher::EmitNodeXForm: {
      const auto& Emit = cast<EmitNodeXFormMatcher>(N);
      OS << "OPC_EmitNodeXForm, " << nextCodeNumber() << ", " << Emit.Slot << ',';
      return noteAside(Quoted{Emit.Transform->getName()});
    }
    case Matcher::MarkGlueResults:
      write("OPC_MarkGlueResults, ");
      return emitSlots(cast<MarkGlueResultsMatcher>(N).GlueResultNodes);
    default:
      vorn_unreachable("Not a step of one line that builds the result");
  }
}

void MatcherTableEmitter::emitRegister(const EmitRegisterMatcher& Emit) {
  const std::string Type = getEnumName(Emit.VT);
  if (hasWideRegister(Emit)) {
    write("OPC_EmitRegister2, ", Type, ", TARGET_VAL(", getQualifiedName(Emit.Reg->TheDef), ')');
  } else if (Emit.Reg) {
    write("OPC_EmitRegister, ", Type, ", ", getQualifiedName(Emit.Reg->TheDef));
  } else {
    write("OPC_EmitRegister, ", Type, ", 0 ");
    note("/*zero_reg*/");
  }
  OS << ',';
}

void MatcherTableEmitter::emitChainMerge(const EmitMergeInputChainsMatcher& Merge) {
  if (hasImpliedSlot(Merge))
    return write("OPC_EmitMergeInputChains1_", Merge.ChainNodes.front(), ',');
  write("OPC_EmitMergeInputChains, ", Merge.ChainNodes.size(), ", ");
  for (const unsigned Slot : Merge.ChainNodes)
    write(Slot, ", ");
}

void MatcherTableEmitter::startEntry(unsigned Indent, unsigned CurrentIdx) {
  startLine();
  note("/*", CurrentIdx, "*/");
  padToColumn(2 * Indent);
}

/// Writes blanks up to `Column`, and always at least one.
void MatcherTableEmitter::padToColumn(unsigned Column) {
  const uint64_t Current = OS.tell() - LineStart;
  OS.indent(Current < Column ? Column - Current : 1);
}

void MatcherTableEmitter::EmitVBRValue(uint64_t Val) {
  uint64_t Rest = Val;
  for (; Rest >= VBRMoreBytes; Rest >>= VBRBitsPerByte)
    OS << Rest % VBRMoreBytes << '|' << VBRMoreBytes << ',';
  OS << Rest;
  if (Rest != Val)
    note("/*", Val, "*/");
  OS << ", ";
}

/// Writes the number of the slots, then each in VBR form.
void MatcherTableEmitter::emitSlots(ArrayRef<unsigned> Slots, StringRef CountComment) {
  OS << Slots.size();
  note(CountComment);
  OS << ", ";
  for (const unsigned Slot : Slots)
    EmitVBRValue(Slot);
}

void MatcherTableEmitter::noteSlots(unsigned First, unsigned Count) {
  for (unsigned I = 0; I != Count; ++I)
    note(" #", First + I);
}

} // namespace

void EmitMatcherTable(const Matcher* TheMatcher, const CodeGenDAGPatterns& CGP, raw_ostream& OS,
                      StringRef Heading) {
  SupportFunctions Support(CGP);
  const MatcherLayout Layout(TheMatcher, Support);
  OS << Heading;
  MatcherTableEmitter(TheMatcher, CGP, Layout, Support, OS).run();
}

} // namespace vorn
