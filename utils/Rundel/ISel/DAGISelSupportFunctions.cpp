// One switch each over the pattern predicates, node predicates, complex patterns and transforms.

#include "ISel/DAGISelSupportFunctions.h"

#include "ISel/CodeNames.h"
#include "Patterns/CodeGenDAGPatterns.h"
#include "Target/ComplexPattern.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

namespace vorn {
namespace {

// Closes the switch and the function that each of the emit functions below opens in its leading
// text.
constexpr StringRef EndOfFunction = "  }\n}\n\n";

// The class name is written into the generated code as it stands, for instance as the target of a
// cast in emitNodeXForms, so it is checked when the code is numbered, before anything is written.
void checkNodeClass(const SDNodeInfo& Node) {
  checkCodeName(Node.getSDClassName(), Node.getRecord(), "node class");
}

} // namespace

// Numbers go by the text of the code, not by fragment. If fragments A and B run the same code and
// A got number 0, B also gets 0, and FragmentsByCode[0] lists both. The map from fragments spares
// building the text again and keeps a fragment from being listed twice.
unsigned SupportFunctions::getNodePredicate(TreePredicateFn Pred) {
  // The 0 only holds the place until the real number is known; for a fragment seen before, insert
  // leaves the stored number alone.
  const auto [Entry, IsNew] = NodePredicateNumbers.insert({Pred.getFragmentPattern(), 0});
  if (IsNew) {
    if (const SDNodeInfo* Node = Pred.getCastNode())
      checkNodeClass(*Node);
    Entry->second = NodePredicateCodes.getIndex(Pred.getCodeToRunOnSDNode());
    // Keeps this list as long as that of the texts, since emitNodePredicates indexes both with the
    // same number. It grows only if the code was new.
    FragmentsByCode.resize(NodePredicateCodes.getTexts().size());
    FragmentsByCode[Entry->second].push_back(Pred);
  }
  return Entry->second;
}

// A new pattern gets the count from before the call as its number: with three known, a new one
// gets 3 and a repeat 0 to 2. Hence the comparison, which checks each name just once.
unsigned SupportFunctions::numberComplexPattern(const ComplexPattern& P) {
  const size_t Known = ComplexPatternList.getObjects().size();
  const unsigned Number = ComplexPatternList.getIndex(&P);
  if (Number == Known) {
    // The function may be named from a base class, as in `Base::select`, or be a template.
    checkCodeName(P.getSelectFunc(), P.getRecord(), "select function");
  }
  return Number;
}

unsigned SupportFunctions::numberNodeXForm(const Record* XForm) {
  const size_t Known = NodeXFormList.getObjects().size();
  const unsigned Number = NodeXFormList.getIndex(XForm);
  if (Number == Known) {
    // This is the lookup that emitNodeXForms repeats to write the class, so the name checked is
    // the name written.
    checkNodeClass(CGP.getSDNodeInfo(CGP.getSDNodeTransform(XForm).Opcode));
  }
  return Number;
}

// Writes only what has been numbered so far, so all trees must have been laid out first. A
// function without cases is left out altogether. WithComments affects the transforms only.
void SupportFunctions::EmitPredicateFunctions(bool WithComments, raw_ostream& OS) const {
  if (!PatternPredicateTexts.getTexts().empty())
    emitPatternPredicates(OS);
  if (!FragmentsByCode.empty())
    emitNodePredicates(OS);
  if (!ComplexPatternList.getObjects().empty())
    emitComplexPatterns(OS);
  if (!NodeXFormList.getObjects().empty())
    emitNodeXForms(WithComments, OS);
}

void SupportFunctions::emitPatternPredicates(raw_ostream& OS) const {
  OS << R"(bool CheckPatternPredicate(unsigned PredNo) const override {
  switch (PredNo) {
  default: vorn_unreachable("Invalid predicate in table?");
)";
  // Case numbers are positions in the list, which are the numbers given out before; the order must
  // not change in between.
  for (unsigned Number = 0; const StringRef Text : PatternPredicateTexts.getTexts())
    OS << "  case " << Number++ << ": return " << Text << ";\n";
  OS << EndOfFunction;
}

void SupportFunctions::emitNodePredicates(raw_ostream& OS) const {
  OS << R"(bool CheckNodePredicate(SDNode *Node,
                        unsigned PredNo) const override {
  switch (PredNo) {
  default: vorn_unreachable("Invalid predicate in table?");
)";
  for (unsigned Number = 0; Number != FragmentsByCode.size(); ++Number) {
    OS << "  case " << Number << ": { \n";
    for (const TreePredicateFn& Fragment : FragmentsByCode[Number])
      OS << "    // " << escapeForComment(Fragment.getFnName()) << '\n';
    // The code is pasted in as a whole body and has to return by itself, or control would run on
    // into the next case.
    OS << NodePredicateCodes.getTexts()[Number] << "\n  }\n";
  }
  OS << EndOfFunction;
}

void SupportFunctions::emitComplexPatterns(raw_ostream& OS) const {
  OS << R"(bool CheckComplexPattern(SDNode *Root, SDNode *Parent,
                         SDValue N, unsigned PatternNo,
         SmallVectorImpl<std::pair<SDValue, SDNode*> > &Result) override {
  unsigned NextRes = Result.size();
  switch (PatternNo) {
  default: vorn_unreachable("Invalid pattern # in table?");
)";
  for (unsigned Number = 0; const ComplexPattern* P : ComplexPatternList.getObjects()) {
    // A chain counts as one more result after the operands. With two operands and a chain, Result
    // grows by 3 and the function is passed the entries NextRes+0 to NextRes+2. Growing it first
    // makes those entries exist, and counting from NextRes spares the earlier results.
    const unsigned NumResults = P->getNumOperands() + P->hasProperty(SDNPHasChain);
    OS << "  case " << Number++ << ":\n"
       << "    Result.resize(NextRes+" << NumResults << ");\n"
       << "    return " << P->getSelectFunc() << '('
       << (P->hasProperty(SDNPWantRoot) ? "Root, " : "")
       << (P->hasProperty(SDNPWantParent) ? "Parent, " : "") << 'N';
    for (unsigned I = 0; I != NumResults; ++I)
      OS << ", Result[NextRes+" << I << "].first";
    OS << ");\n";
  }
  OS << EndOfFunction;
}

void SupportFunctions::emitNodeXForms(bool WithComments, raw_ostream& OS) const {
  OS << R"(SDValue RunSDNodeXForm(SDValue V, unsigned XFormNo) override {
  switch (XFormNo) {
  default: vorn_unreachable("Invalid xform # in table?");
)";
  for (unsigned Number = 0; const Record* Def : NodeXFormList.getObjects()) {
    OS << "  case " << Number++ << ": {  ";
    if (WithComments)
      OS << "// " << escapeForComment(Def->getName());
    OS << '\n';

    const NodeXForm& XForm = CGP.getSDNodeTransform(Def);
    const std::string& Class = CGP.getSDNodeInfo(XForm.Opcode).getSDClassName();
    // V.getNode() already gives an SDNode, so only a more specific class needs the cast. Either
    // way the code of the transform finds its node under the name N.
    if (Class == "SDNode")
      OS << "    SDNode *N = V.getNode();\n";
    else
      OS << "    " << Class << " *N = cast<" << Class << ">(V.getNode());\n";
    OS << XForm.Code << "\n  }\n";
  }
  OS << EndOfFunction;
}

} // namespace vorn
