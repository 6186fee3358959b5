// What the patterns of instructions and those of `Pattern` records have in common: finding the
// values that go in and come out, and turning an input into an operand of the result.

#pragma once

#include "Patterns/TreePattern.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vorn {

/// Nodes by their names, in order of the names. A pattern has only a few operands, so a sorted
/// list serves them at less cost than a tree of strings. The names are those of the nodes, which
/// live as long as the database.
class NodesByName {
public:
  bool empty() const { return Entries.empty(); }

  /// The first name in order. Requires a table that is not empty.
  StringRef firstName() const { return Entries.front().first; }

  /// Adds the node unless its name is there; returns the node that has the name, and whether it
  /// was added.
  std::pair<TreePatternNode*, bool> tryEmplace(StringRef Name, TreePatternNode* N) {
    const auto Place = find(Name);
    if (Place != Entries.end() && Place->first == Name)
      return {Place->second, false};
    Entries.insert(Place, {Name, N});
    return {N, true};
  }

  /// Gives the name to the node, and returns whether the name is new.
  bool insertOrAssign(StringRef Name, TreePatternNode* N) {
    const auto Place = find(Name);
    if (Place != Entries.end() && Place->first == Name) {
      Place->second = N;
      return false;
    }
    Entries.insert(Place, {Name, N});
    return true;
  }

  /// Removes the name and returns its node; null if the name is not there.
  TreePatternNode* take(StringRef Name) {
    const auto Place = find(Name);
    if (Place == Entries.end() || Place->first != Name)
      return nullptr;
    TreePatternNode* N = Place->second;
    Entries.erase(Place);
    return N;
  }

private:
  using Entry = std::pair<StringRef, TreePatternNode*>;

  /// The first entry whose name does not come before `Name`.
  Entry* find(StringRef Name) {
    return std::lower_bound(Entries.begin(), Entries.end(), Name,
                            [](const Entry& E, StringRef Wanted) { return E.first < Wanted; });
  }

  SmallVector<Entry, 4> Entries;
};

/// The values that the trees of a source pattern read and write.
struct PatternOperands {
  NodesByName Inputs;                         ///< The first node of each name.
  NodesByName Results;                        ///< The named destinations of `set`.
  std::vector<const Record*> ImplicitResults; ///< The physical registers that are written.
};

/// Adds the operands of one tree of `Pattern` to `Found`, and reports those that are ill-formed.
void FindPatternInputsAndOutputs(TreePattern& Pattern, TreePatternNode* Tree,
                                 PatternOperands& Found);

/// If `N` carries a transform, takes it off and returns a node that applies it to `N`; else `N`.
TreePatternNode* hoistTransform(TreePatternNode* N, const CodeGenDAGPatterns& CDP);

/// Whether `null_frag` is an operator anywhere in this dag of `Owner`, which switches the whole
/// pattern off.
bool hasNullFragReference(const DagInit* Dag, const Record* Owner);

} // namespace vorn
