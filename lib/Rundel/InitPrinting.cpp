// The text of values. Values can nest deeper than the stack allows, so printing does not recurse.

#include "vorn/Rundel/Record/Init.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

#include <string>

namespace vorn {
namespace {

// A value is printed in stages. Stage N appends the text that precedes the value's N-th part and
// returns that part; the stage after the last part appends the closing text and returns null.

const Init* printSeparated(ArrayRef<const Init*> Parts, unsigned Stage, StringRef Close,
                           std::string& Text) {
  // With no parts this holds at once, so an empty list opens and closes in the same stage and
  // prints as [].
  if (Stage == Parts.size()) {
    Text += Close;
    return nullptr;
  }
  if (Stage != 0)
    Text += ", ";
  return Parts[Stage];
}

const Init* printBits(const BitsInit* Bits, unsigned Stage, std::string& Text) {
  if (Stage == 0)
    Text += "{ ";
  // Called for its separators and for whether a bit is left; the part it returns is not the one to
  // print.
  if (!printSeparated(Bits->getBits(), Stage, " }", Text))
    return nullptr;
  // The highest bit is printed first: of four bits, stage 0 gives bit 3, and the number 8 reads {
  // 1, 0, 0, 0 }.
  return Bits->getBit(Bits->getNumBits() - 1 - Stage);
}

const Init* printList(const ListInit* List, unsigned Stage, std::string& Text) {
  if (Stage == 0)
    Text += '[';
  return printSeparated(List->getValues(), Stage, "]", Text);
}

const Init* printDag(const DagInit* Dag, unsigned Stage, std::string& Text) {
  if (Stage == 0) {
    Text += '(';
    return Dag->getOperator();
  }
  // The operator takes up stage 0, so arguments lag one stage behind: stage 1 ends the operator,
  // and stage N ends argument N - 2 with its name before argument N - 1 begins. For (op:n a:$x,
  // b), stage 1 adds \":n \" and stage 2 adds \":$x, \".
  const bool AfterOperator = Stage == 1;
  const std::string& Name = AfterOperator ? Dag->getName() : Dag->getArgName(Stage - 2);
  if (!Name.empty())
    Text.append(AfterOperator ? ":" : ":$").append(Name);
  // Without arguments there is no space, and the dag reads (op).
  if (AfterOperator && Dag->getNumArgs() != 0)
    Text += ' ';
  return printSeparated(Dag->getArgs(), Stage - 1, ")", Text);
}

StringRef getKeyword(const OpInit* Op) {
  // In the order of the opcodes.
  static constexpr StringRef Unary[] = {"!cast", "!head", "!tail", "!empty"};
  static constexpr StringRef Binary[] = {"!add",        "!and",       "!shl", "!sra", "!srl",
                                         "!listconcat", "!strconcat", "!con", "!eq"};
  static constexpr StringRef Ternary[] = {"!subst", "!foreach", "!if"};
  // The opcode is the index, so a new opcode needs its keyword at the same position in the table
  // of its kind.
  if (const auto* UnOp = dyn_cast<UnOpInit>(Op))
    return Unary[UnOp->getOpcode()];
  if (const auto* BinOp = dyn_cast<BinOpInit>(Op))
    return Binary[BinOp->getOpcode()];
  return Ternary[cast<TernOpInit>(Op)->getOpcode()];
}

const Init* printOperator(const OpInit* Op, unsigned Stage, std::string& Text) {
  if (Stage == 0) {
    Text += getKeyword(Op);
    // The target type is written out because the operand alone does not show what it is cast to.
    if (const auto* UnOp = dyn_cast<UnOpInit>(Op); UnOp && UnOp->getOpcode() == UnOpInit::Cast)
      Text.append("<").append(Op->getType()->getAsString()).append(">");
    Text += '(';
  }
  return printSeparated(Op->getOperands(), Stage, ")", Text);
}

/// Prints x{n}, x[n] or x.f.
const Init* printSelection(const Init* V, unsigned Stage, std::string& Text) {
  // The inner value is printed first and the suffix after it, so selections stack up from the
  // left: for bit 2 of element 1 of y, the text grows from y to y[1] to y[1]{2}.
  if (const auto* Bit = dyn_cast<VarBitInit>(V)) {
    if (Stage == 0)
      return Bit->getBitVar();
    Text.append("{").append(std::to_string(Bit->getBitNum())).append("}");
  } else if (const auto* Element = dyn_cast<VarListElementInit>(V)) {
    if (Stage == 0)
      return Element->getVariable();
    Text.append("[").append(std::to_string(Element->getElementNum())).append("]");
  } else {
    const auto* Field = cast<FieldInit>(V);
    if (Stage == 0)
      return Field->getRecord();
    Text.append(".").append(Field->getFieldName());
  }
  return nullptr;
}

const Init* printStage(const Init* V, unsigned Stage, std::string& Text) {
  switch (V->getKind()) {
    // Kinds without parts write all their text in stage 0 and return null, so they are closed
    // straight away.
    case Init::Kind::Unset:
      Text += '?';
      return nullptr;
    case Init::Kind::Bit:
      Text += cast<BitInit>(V)->getValue() ? '1' : '0';
      return nullptr;
    case Init::Kind::Int:
      Text += std::to_string(cast<IntInit>(V)->getValue());
      return nullptr;
    case Init::Kind::String:
      Text.append("\"").append(cast<StringInit>(V)->getValue()).append("\"");
      return nullptr;
    case Init::Kind::Def:
      Text += cast<DefInit>(V)->getDef()->getName();
      return nullptr;
    case Init::Kind::Var:
      Text += cast<VarInit>(V)->getName();
      return nullptr;
    case Init::Kind::Bits:
      return printBits(cast<BitsInit>(V), Stage, Text);
    case Init::Kind::List:
      return printList(cast<ListInit>(V), Stage, Text);
    case Init::Kind::Dag:
      return printDag(cast<DagInit>(V), Stage, Text);
    case Init::Kind::VarBit:
    case Init::Kind::VarListElement:
    case Init::Kind::Field:
      return printSelection(V, Stage, Text);
    // Whatever is not listed above must be an operator, or the cast fails; a new kind of value
    // needs its own case.
    default:
      return printOperator(cast<OpInit>(V), Stage, Text);
  }
}

} // namespace

void Init::appendTo(std::string& Text) const {
  struct OpenValue {
    const Init* Value;
    unsigned NextStage;
  };
  // Holds the path from the outermost value to the one being printed, each with the stage it
  // resumes at, in place of call frames.
  SmallVector<OpenValue, 16> Open;
  Open.push_back({this, 0});
  while (!Open.empty()) {
    OpenValue& Innermost = Open.back();
    // The stage is advanced before the part is pushed, because pushing may move the entries and
    // leave this reference dangling.
    if (const Init* Part = printStage(Innermost.Value, Innermost.NextStage++, Text))
      Open.push_back({Part, 0});
    else
      Open.pop_back();
  }
}

std::string Init::getAsString() const {
  std::string Text;
  appendTo(Text);
  return Text;
}

// Only a string at the top loses its quotes; strings inside a list or another value keep them.
std::string Init::getAsUnquotedString() const {
  const auto* String = dyn_cast<StringInit>(this);
  return String ? String->getValue() : getAsString();
}

void Init::dump() const { errs() << *this; }

raw_ostream& operator<<(raw_ostream& OS, const Init& V) { return OS << V.getAsString(); }

} // namespace vorn
