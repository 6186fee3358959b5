// The C++ conditions that pattern fragments put on the nodes they match.

#pragma once

#include <string>

namespace vorn {

class SDNodeInfo;
class TreePattern;

/// The predicate of one fragment: code that tests either a node or the value of a constant.
class TreePredicateFn {
public:
  explicit TreePredicateFn(const TreePattern* FragmentPattern) : FragmentPattern(FragmentPattern) {}

  bool operator==(const TreePredicateFn&) const = default;

  const TreePattern* getFragmentPattern() const { return FragmentPattern; }

  /// The code that tests a node `N`; may be empty.
  const std::string& getPredCode() const;

  /// The code that tests a value `Imm`; may be empty.
  const std::string& getImmCode() const;

  /// Whether the fragment has no code. Such a predicate is never attached to a node.
  bool isAlwaysTrue() const { return getPredCode().empty() && getImmCode().empty(); }

  /// The name of the predicate in generated code.
  std::string getFnName() const;

  /// The node whose class the body names, to cast `Node` to it; null when it takes any node.
  const SDNodeInfo* getCastNode() const;

  /// The body of a function that tests its parameter `Node`.
  std::string getCodeToRunOnSDNode() const;

private:
  const TreePattern* FragmentPattern;
};

} // namespace vorn
