// The commuted and re-associated forms of the patterns to match.

#include "Patterns/CodeGenDAGPatterns.h"

#include "Patterns/PatternErrors.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/Debug.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#define DEBUG_TYPE "dag-patterns"

namespace vorn {
namespace {

using NodeList = std::vector<TreePatternNode*>;

/// Each commutative node may double the forms of a tree, so a long sum would exhaust memory.
constexpr size_t MaxVariants = 100'000;

/// Trees by structure, so that an isomorphic one is found without comparing with all.
class TreeIndex {
public:
  TreeIndex() = default;

  /// For the forms of one tree. These have the same leaves, so the places of the repeated names
  /// help to tell them apart.
  explicit TreeIndex(const MultipleUseVarSet& DepVars) : HashedNames(DepVars) {}

  void add(const TreePatternNode* Tree) {
    if (FirstTrees.size() < NumUnhashed)
      FirstTrees.push_back(Tree);
    else
      Buckets[Tree->getStructuralHash(HashedNames)].push_back(Tree);
  }

  bool hasTreeLike(const TreePatternNode* Tree, const MultipleUseVarSet& DepVars) const {
    const auto IsAlike = [&](const TreePatternNode* Known) {
      return Tree->isIsomorphicTo(Known, DepVars);
    };
    if (std::ranges::any_of(FirstTrees, IsAlike))
      return true;
    if (Buckets.empty())
      return false;
    const auto Bucket = Buckets.find(Tree->getStructuralHash(HashedNames));
    return Bucket != Buckets.end() && std::ranges::any_of(Bucket->second, IsAlike);
  }

private:
  /// Most indices hold no more trees than this, too few to be worth hashing.
  static constexpr unsigned NumUnhashed = 4;

  MultipleUseVarSet HashedNames;
  SmallVector<const TreePatternNode*, NumUnhashed> FirstTrees;
  std::unordered_map<size_t, SmallVector<const TreePatternNode*, 1>> Buckets;
};

void FindDepVarsOf(const TreePatternNode* N, SmallVectorImpl<StringRef>& Names) {
  if (N->getLeafRecord())
    Names.push_back(N->getName());
  for (const TreePatternNode* Child : N->getChildren())
    FindDepVarsOf(Child, Names);
}

/// The names that more than one leaf bears. A tree has few leaves, so a sorted list of their
/// names finds them at less cost than a map would.
MultipleUseVarSet FindDepVars(const TreePatternNode* N) {
  SmallVector<StringRef, 16> Names;
  FindDepVarsOf(N, Names);
  std::ranges::sort(Names);
  MultipleUseVarSet DepVars;
  for (size_t I = 1; I < Names.size(); ++I)
    if (Names[I] == Names[I - 1])
      DepVars.insert(Names[I].str());
  return DepVars;
}

/// Writes "[ a b ]" and ends the line.
void dumpList(const auto& Items) {
  errs() << "[ ";
  for (const auto& Item : Items)
    errs() << Item << ' ';
  errs() << "]\n";
}

void dumpDepVars(const MultipleUseVarSet& DepVars) {
  errs() << "Dependent/multiply used variables: ";
  if (DepVars.empty())
    errs() << "<empty set>\n";
  else
    dumpList(DepVars);
}

/// Steps to the next choice of one variant per child, the last child fastest; false after the last.
bool advance(std::vector<unsigned>& Choice, ArrayRef<const NodeList*> ChildVariants) {
  for (size_t I = Choice.size(); I-- != 0;) {
    if (++Choice[I] != ChildVariants[I]->size())
      return true;
    Choice[I] = 0;
  }
  return false;
}

/// Enumerates the equivalent forms of one pattern's source tree.
class VariantGenerator {
public:
  VariantGenerator(const Record* SrcRecord, const MultipleUseVarSet& DepVars,
                   const CodeGenDAGPatterns& CDP)
      : SrcRecord(SrcRecord), DepVars(DepVars), CDP(CDP) {}

  /// The forms that can match, no two of them isomorphic.
  NodeList GenerateVariantsOf(TreePatternNode* N) const;

private:
  struct Variants {
    explicit Variants(const MultipleUseVarSet& DepVars) : Index(DepVars) {}

    NodeList List;
    TreeIndex Index;
  };

  bool GatherChildrenOfAssociativeOpcode(TreePatternNode* N, NodeList& Children) const;
  NodeList reassociate(TreePatternNode* N, const NodeList& Operands) const;
  std::optional<unsigned> findCommutablePair(const TreePatternNode* N) const;
  void CombineChildVariants(TreePatternNode* Orig, ArrayRef<const NodeList*> ChildVariants,
                            Variants& Out) const;

  const Record* SrcRecord;
  const MultipleUseVarSet& DepVars;
  const CodeGenDAGPatterns& CDP;
};

NodeList VariantGenerator::GenerateVariantsOf(TreePatternNode* N) const {
  if (N->isLeaf() || N->is(Role::ComplexPattern))
    return {N};
  if (NodeList Operands; N->NodeHasProperty(SDNPAssociative, CDP) &&
                         GatherChildrenOfAssociativeOpcode(N, Operands) && Operands.size() == 3)
    return reassociate(N, Operands);

  std::vector<NodeList> ChildVariants;
  for (TreePatternNode* Child : N->getChildren())
    ChildVariants.push_back(GenerateVariantsOf(Child));
  SmallVector<const NodeList*, 4> Order;
  for (const NodeList& List : ChildVariants)
    Order.push_back(&List);

  Variants Out(DepVars);
  CombineChildVariants(N, Order, Out);
  if (const std::optional<unsigned> First = findCommutablePair(N)) {
    std::swap(Order[*First], Order[*First + 1]);
    CombineChildVariants(N, Order, Out);
  }
  return std::move(Out.List);
}

/// Collects the operands of a chain of nodes with the operator of `N`. A node that has a name, a
/// predicate or a transform must stay as it is. False if the chain is ill-formed.
bool VariantGenerator::GatherChildrenOfAssociativeOpcode(TreePatternNode* N,
                                                         NodeList& Children) const {
  const Record* Operator = N->getOperator();
  if (N->getNumChildren() != 2) {
    // A count that the node's profile forbids has already made the pattern fail.
    if (CDP.getSDNodeInfo(Operator).acceptsNumOperands(N->getNumChildren()))
      reportFatalPatternError(SrcRecord, "Associative node '" + Operator->getName() +
                                             "' must have exactly two operands!");
    return false;
  }
  if (N->hasName() || !N->getPredicateFns().empty() || N->getTransformFn()) {
    Children.push_back(N);
    return true;
  }
  for (TreePatternNode* Child : N->getChildren()) {
    if (Child->isLeaf() || Child->getOperator() != Operator)
      Children.push_back(Child);
    else if (!GatherChildrenOfAssociativeOpcode(Child, Children))
      return false;
  }
  return true;
}

/// All ways to join three operands by two copies of `N`.
NodeList VariantGenerator::reassociate(TreePatternNode* N, const NodeList& Operands) const {
  const NodeList A = GenerateVariantsOf(Operands[0]);
  const NodeList B = GenerateVariantsOf(Operands[1]);
  const NodeList C = GenerateVariantsOf(Operands[2]);
  const auto Join = [&](const NodeList& Left, const NodeList& Right) {
    Variants Pairs(DepVars);
    CombineChildVariants(N, {&Left, &Right}, Pairs);
    return std::move(Pairs.List);
  };

  Variants Out(DepVars);
  if (!N->NodeHasProperty(SDNPCommutative, CDP)) {
    const NodeList AB = Join(A, B), BC = Join(B, C);
    CombineChildVariants(N, {&AB, &C}, Out);
    CombineChildVariants(N, {&A, &BC}, Out);
    return std::move(Out.List);
  }

  const std::pair<NodeList, const NodeList*> Splits[] = {
      {Join(A, B), &C}, {Join(B, A), &C}, {Join(A, C), &B},
      {Join(C, A), &B}, {Join(B, C), &A}, {Join(C, B), &A},
  };
  for (const auto& [Pair, Third] : Splits)
    CombineChildVariants(N, {&Pair, Third}, Out);
  for (const auto& [Pair, Third] : Splits)
    CombineChildVariants(N, {Third, &Pair}, Out);
  return std::move(Out.List);
}

/// The first of two neighbouring children that may change places, if there are any. Physical
/// registers do not count as operands, and the first child of an intrinsic call is its number.
std::optional<unsigned> VariantGenerator::findCommutablePair(const TreePatternNode* N) const {
  const auto NumOperands = std::ranges::count_if(
      N->getChildren(), [](const TreePatternNode* C) { return !C->isLeafOf(Role::Register); });
  if (N->isCommutativeIntrinsic(CDP))
    return NumOperands >= 3 ? std::optional(1u) : std::nullopt;
  if (NumOperands == 2 && N->NodeHasProperty(SDNPCommutative, CDP))
    return 0;
  return std::nullopt;
}

/// Adds a copy of `Orig` for every choice of children that can match and that is new.
void VariantGenerator::CombineChildVariants(TreePatternNode* Orig,
                                            ArrayRef<const NodeList*> ChildVariants,
                                            Variants& Out) const {
  if (std::ranges::any_of(ChildVariants, &NodeList::empty))
    return;

  std::vector<unsigned> Choice(ChildVariants.size());
  do {
    DEBUG(if (!Choice.empty()) {
      errs() << Orig->getOperator()->getName() << ": Idxs = ";
      dumpList(Choice);
    });
    SmallVector<TreePatternNode*, 4> Children;
    for (size_t I = 0; I != Choice.size(); ++I)
      Children.push_back((*ChildVariants[I])[Choice[I]]);

    // Most choices give the original tree, which needs no copy to be judged.
    std::string Reason;
    if (ArrayRef<TreePatternNode*>(Children) == Orig->getChildren()) {
      if (Orig->canPatternMatch(Reason, CDP) && !Out.Index.hasTreeLike(Orig, DepVars)) {
        Out.List.push_back(Orig);
        Out.Index.add(Orig);
      }
    } else if (TreePatternNode Variant = Orig->withChildren(Children);
               Variant.canPatternMatch(Reason, CDP) && !Out.Index.hasTreeLike(&Variant, DepVars)) {
      Out.List.push_back(&CDP.getNodePool().emplace_back(std::move(Variant)));
      Out.Index.add(Out.List.back());
    }
    if (Out.List.size() > MaxVariants)
      reportFatalPatternError(SrcRecord,
                              "Pattern has more than " + Twine(MaxVariants) + " commuted forms!");
  } while (advance(Choice, ChildVariants));
}

/// Whether a tree may have forms other than itself: only commutative and associative nodes, and
/// commutative intrinsics, give them.
bool mayHaveOtherForms(const TreePatternNode* N, const CodeGenDAGPatterns& CDP) {
  if (N->isLeaf() || N->is(Role::ComplexPattern))
    return false;
  if (N->NodeHasProperty(SDNPAssociative, CDP) || N->NodeHasProperty(SDNPCommutative, CDP) ||
      N->isCommutativeIntrinsic(CDP))
    return true;
  return std::ranges::any_of(N->getChildren(), [&](const TreePatternNode* Child) {
    return mayHaveOtherForms(Child, CDP);
  });
}

/// The other forms of a pattern's source tree, less those that are `Known`.
NodeList findNewVariants(const PatternToMatch& Pattern, const TreeIndex& Known,
                         const CodeGenDAGPatterns& CDP) {
  TreePatternNode* Source = Pattern.getSrcPattern();
  // Most trees have no other form. The walk that finds so is made all the same when it is traced.
  if (!mayHaveOtherForms(Source, CDP) && !(DebugFlag && isCurrentDebugType(DEBUG_TYPE)))
    return {};
  const MultipleUseVarSet DepVars = FindDepVars(Source);
  DEBUG(dumpDepVars(DepVars));
  const NodeList Variants =
      VariantGenerator(Pattern.getSrcRecord(), DepVars, CDP).GenerateVariantsOf(Source);

  // The first variant stands for the pattern itself.
  if (Variants.size() <= 1)
    return {};
  DEBUG(errs() << "FOUND VARIANTS OF: " << *Source << '\n');
  NodeList New;
  for (size_t I = 1; I != Variants.size(); ++I) {
    DEBUG(errs() << "  VAR#" << I - 1 << ": " << *Variants[I] << '\n');
    if (!Known.hasTreeLike(Variants[I], DepVars))
      New.push_back(Variants[I]);
    else
      DEBUG(errs() << "  *** ALREADY EXISTS, ignoring variant.\n");
  }
  DEBUG(errs() << '\n');
  return New;
}

} // namespace

void CodeGenDAGPatterns::GenerateVariants() {
  DEBUG(errs() << "Generating instruction variants.\n");

  // A variant is needless if a pattern with the same predicates matches it already.
  std::unordered_map<const ListInit*, TreeIndex> Matched;
  for (const PatternToMatch& Pattern : PatternsToMatch)
    Matched[Pattern.getPredicates()].add(Pattern.getSrcPattern());

  std::vector<PatternToMatch> Added;
  for (const PatternToMatch& Pattern : PatternsToMatch) {
    TreeIndex& Known = Matched[Pattern.getPredicates()];
    // The variants of one pattern differ already; only those of later patterns can repeat them.
    for (TreePatternNode* Variant : findNewVariants(Pattern, Known, *this)) {
      Added.push_back(Pattern.makeVariant(Variant));
      Known.add(Variant);
    }
  }
  std::ranges::move(Added, std::back_inserter(PatternsToMatch));
}

} // namespace vorn
