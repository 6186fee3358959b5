// Printing, copying, comparing and querying pattern trees.

#include "Patterns/TreePatternNode.h"

#include "Patterns/CodeGenDAGPatterns.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vorn {

namespace {
namespace Fields {
/// The fields read here, looked up by their interned names.
const FieldKey MIOperandInfo("MIOperandInfo");
} // namespace Fields

/// Adds a value to a structural hash. The hash only spreads trees over the buckets of an index,
/// so a multiplication and a rotation mix well enough, at a fraction of the cost of hashing bytes.
size_t mixHash(size_t Hash, size_t Value) {
  // The product carries a bit's influence only towards higher positions, and the rotation brings
  // the well-mixed high bits down so that the next step can spread them again. The steps are
  // chained, so the order in which values are added counts: children `a, b` and `b, a` generally
  // hash differently.
  return std::rotl((Hash ^ Value) * 0x9E3779B97F4A7C15u, 29);
}
// The address stands for the object, so hashes can differ from run to run and nothing that is
// printed should depend on their order.
size_t mixHash(size_t Hash, const void* Pointer) {
  return mixHash(Hash, reinterpret_cast<uintptr_t>(Pointer));
}
} // namespace

// `Val` stays null, which is what makes `isLeaf()` false. `NumResults` may be 0, and then reading
// type 0 of the node is out of range.
TreePatternNode::TreePatternNode(const Record* Op, RecordRoles Roles, ArrayRef<TreePatternNode*> Ch,
                                 unsigned NumResults)
    : Types(NumResults), Def(Op), Children(Ch.begin(), Ch.end()), Roles(Roles) {}

// `Def` is null for a value that names no record, such as an integer, so code that reads a leaf's
// record has to allow for that.
TreePatternNode::TreePatternNode(const Init* Val, RecordRoles Roles)
    : Types(1), Def(getDefOrNull(Val)), Val(Val), Roles(Roles) {}

bool TreePatternNode::isLeafNamed(StringRef RecordName) const {
  return isLeaf() && Def && StringRef(Def->getName()) == RecordName;
}

bool TreePatternNode::isOperatorNamed(StringRef RecordName) const {
  return !isLeaf() && StringRef(Def->getName()) == RecordName;
}

bool TreePatternNode::isIntegerLeaf() const { return isa<IntInit>(Val); }

void TreePatternNode::addPredicateFn(const TreePredicateFn& Fn) {
  // The order of addition is kept and matters, as `isIsomorphicTo` compares the two lists element
  // by element.
  if (std::ranges::find(PredicateFns, Fn) == PredicateFns.end())
    PredicateFns.push_back(Fn);
}

bool TreePatternNode::ContainsUnresolvedType() const {
  return !std::ranges::all_of(Types, &EEVT::TypeSet::isConcrete) ||
         std::ranges::any_of(Children, &TreePatternNode::ContainsUnresolvedType);
}

// Nodes can be shared, so this also clears the types of any other tree that contains one of these
// nodes.
void TreePatternNode::RemoveAllTypes() {
  std::ranges::fill(Types, EEVT::TypeSet());
  for (TreePatternNode* Child : Children)
    Child->RemoveAllTypes();
}

void TreePatternNode::print(raw_ostream& OS) const {
  // Most leaves name a record; that needs no text of the value first.
  if (const auto* Leaf = dyn_cast<DefInit>(Val))
    OS << Leaf->getDef()->getName();
  else if (isLeaf())
    OS << *Val;
  else
    OS << '(' << Def->getName();
  // Each result adds one `:type` after the name, so a node without results shows none. Predicates,
  // the transform and the node's own name follow the closing parenthesis, as in `(add:T A:T:$x,
  // B:T:$y)<<P:fn>>:$z`.
  for (const EEVT::TypeSet& Type : Types) {
    OS << ':';
    Type.printName(OS);
  }

  if (!Children.empty())
    OS << ' ';
  ListSeparator Comma;
  for (const TreePatternNode* Child : Children)
    OS << Comma << *Child;
  if (!isLeaf())
    OS << ')';

  for (const TreePredicateFn& Predicate : PredicateFns)
    OS << "<<P:" << Predicate.getFnName() << ">>";
  if (TransformFn)
    OS << "<<X:" << TransformFn->getName() << ">>";
  if (hasName())
    OS << ":$" << Name;
}

std::string TreePatternNode::getAsString() const {
  std::string Text;
  // A tree is written in many small pieces: gathering them first saves a call to append each.
  char Pieces[256];
  {
    // The stream lives only in this block and is gone before `Text` is returned; `Pieces` is
    // declared outside it, so the buffer outlives the stream that writes through it.
    raw_string_ostream OS(Text);
    OS.SetBufferAndMode(Pieces, sizeof(Pieces), raw_ostream::BufferKind::ProvidedBuffer);
    print(OS);
  }
  return Text;
}

void TreePatternNode::dump() const { print(errs()); }

raw_ostream& operator<<(raw_ostream& OS, const TreePatternNode& N) {
  N.print(OS);
  return OS;
}

TreePatternNode* TreePatternNode::clone(TreePatternNodePool& Pool) const {
  // The copy starts with pointers to the original children, which the loop then replaces one by
  // one. The reference stays valid while the recursion adds more nodes, because a deque does not
  // move its elements when it grows at the end. A child that is reached twice is copied twice, so
  // the copy shares no nodes within itself.
  TreePatternNode& Copy = Pool.emplace_back(*this);
  for (TreePatternNode*& Child : Copy.Children)
    Child = Child->clone(Pool);
  return &Copy;
}

TreePatternNode TreePatternNode::withChildren(ArrayRef<TreePatternNode*> NewChildren) const {
  assert(NewChildren.size() == Children.size());
  // The copy is returned by value and no pool owns it. Its children are the given nodes
  // themselves, not copies, so changing them through it changes them everywhere.
  TreePatternNode Copy = *this;
  std::ranges::copy(NewChildren, Copy.Children.begin());
  return Copy;
}

bool TreePatternNode::isIsomorphicTo(const TreePatternNode* N,
                                     const MultipleUseVarSet& DepVars) const {
  // Besides being quick, this ends the walk early wherever two trees share a subtree.
  if (N == this)
    return true;
  // Values and records are compared by address. The name of an operator node plays no part in the
  // comparison.
  if (Val != N->Val || Def != N->Def || getExtTypes() != N->getExtTypes() ||
      PredicateFns != N->PredicateFns || TransformFn != N->TransformFn)
    return false;
  // With `x` in `DepVars`, `A:$x` differs from `A:$y`; with an empty set the two are equal if
  // their types and functions agree. A leaf without a record, such as an integer, is decided by
  // its value alone, whatever its name.
  if (isLeaf())
    return !Def || Name == N->Name || !DepVars.contains(Name);
  return std::ranges::equal(Children, N->Children, [&](const auto* Own, const auto* Other) {
    return Own->isIsomorphicTo(Other, DepVars);
  });
}

size_t TreePatternNode::getStructuralHash(const MultipleUseVarSet& Names) const {
  size_t Hash = mixHash(mixHash(mixHash(0, Val), Def), TransformFn);
  // A name is hashed under the same conditions under which `isIsomorphicTo` looks at it. Hashing
  // any other name would put isomorphic trees into different buckets, so the two functions must
  // change together.
  if (getLeafRecord() && Names.contains(Name))
    Hash = mixHash(Hash, std::hash<std::string>()(Name));
  for (const EEVT::TypeSet& Type : Types)
    Hash = mixHash(Hash, Type.hash());
  for (const TreePredicateFn& Predicate : PredicateFns)
    Hash = mixHash(Hash, Predicate.getFragmentPattern());
  for (const TreePatternNode* Child : Children)
    Hash = mixHash(Hash, Child->getStructuralHash(Names));
  return Hash;
}

bool TreePatternNode::canPatternMatch(std::string& Reason, const CodeGenDAGPatterns& CDP) const {
  // Children are checked first, so the reason comes from the innermost, leftmost node that fails.
  for (const TreePatternNode* Child : Children)
    if (!Child->canPatternMatch(Reason, CDP))
      return false;

  // The compiler moves the constant operand of a commutative node to the right before it selects.
  const auto IsImmediate = [](const TreePatternNode* N) {
    return N->isIntegerLeaf() || N->isOperatorNamed("imm");
  };
  // A constant in the last place is accepted even if another operand is constant too, so only a
  // node like `(add 1, $x)` gets as far as being refused, while `(add $x, 1)` passes here.
  if (Children.empty() || IsImmediate(Children.back()))
    return true;
  // An intrinsic call takes its commutativity from the intrinsic, not from the node that carries
  // the call. Its number is an integer leaf as well, so without the slice below every commutative
  // call with a non-constant last operand would be refused.
  const bool IsIntrinsic = isCommutativeIntrinsic(CDP);
  if (!IsIntrinsic && !NodeHasProperty(SDNPCommutative, CDP))
    return true;

  // The first child of an intrinsic call is the intrinsic's number.
  if (std::ranges::none_of(getChildren().slice(IsIntrinsic ? 1 : 0), IsImmediate))
    return true;
  Reason = "Immediate value must be on the RHS of commutative operators!";
  return false;
}

const CodeGenIntrinsic* TreePatternNode::getIntrinsicInfo(const CodeGenDAGPatterns& CDP) const {
  if (Children.empty() || !CDP.isIntrinsicNode(Def))
    return nullptr;
  // A first child that is not an integer gives null, which `applyToIntrinsic` in the type rules
  // turns into an error.
  const auto* Number = dyn_cast<IntInit>(Children.front()->Val);
  return Number ? CDP.getIntrinsicByID(Number->getValue()) : nullptr;
}

bool TreePatternNode::isCommutativeIntrinsic(const CodeGenDAGPatterns& CDP) const {
  const CodeGenIntrinsic* Intrinsic = getIntrinsicInfo(CDP);
  return Intrinsic && Intrinsic->isCommutative;
}

const ComplexPattern* TreePatternNode::getComplexPatternInfo(const CodeGenDAGPatterns& CDP) const {
  return is(Role::ComplexPattern) ? &CDP.getComplexPattern(Def) : nullptr;
}

unsigned TreePatternNode::getNumMIResults(const CodeGenDAGPatterns& CDP) const {
  if (const ComplexPattern* Complex = getComplexPatternInfo(CDP))
    return Complex->getNumOperands();
  // An operand whose `MIOperandInfo` is empty still counts as one machine operand, hence the lower
  // bound of 1; one with three parts counts as 3.
  if (isLeafOf(Role::Operand))
    return std::max(Def->getValueAsDag(Fields::MIOperandInfo)->getNumArgs(), 1u);
  return 1;
}

bool TreePatternNode::NodeHasProperty(SDNP Property, const CodeGenDAGPatterns& CDP) const {
  if (isLeaf())
    return is(Role::ComplexPattern) && CDP.getComplexPattern(Def).hasProperty(Property);
  return is(Role::SDNode) && CDP.getSDNodeInfo(*this).hasProperty(Property);
}

unsigned TreePatternNode::getTreeProperties(const CodeGenDAGPatterns& CDP) const {
  unsigned Properties = 0;
  // These cases must stay the same as those in `NodeHasProperty`, or a tree's set of bits would
  // disagree with `TreeHasProperty`.
  if (isLeaf() && is(Role::ComplexPattern))
    Properties = CDP.getComplexPattern(Def).getProperties();
  else if (!isLeaf() && is(Role::SDNode))
    Properties = CDP.getSDNodeInfo(*this).getProperties();
  for (const TreePatternNode* Child : Children)
    Properties |= Child->getTreeProperties(CDP);
  return Properties;
}

bool TreePatternNode::TreeHasProperty(SDNP Property, const CodeGenDAGPatterns& CDP) const {
  return NodeHasProperty(Property, CDP) ||
         std::ranges::any_of(Children, [&](const TreePatternNode* Child) {
           return Child->TreeHasProperty(Property, CDP);
         });
}

} // namespace vorn
