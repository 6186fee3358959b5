// The operand classes of the assembly matcher: what may stand at one position of a statement.

#pragma once

#include "vorn/ADT/StringRef.h"

#include <string>
#include <vector>

namespace vorn {

class Record;

/// A literal token, a set of registers, or the operands that an `AsmOperandClass` record describes.
struct ClassInfo {
  /// Classes are sorted by kind first, in this order.
  enum ClassInfoKind { Token, RegisterClass, UserClass };

  explicit ClassInfo(ClassInfoKind Kind) : Kind(Kind) {}

  bool isToken() const { return Kind == Token; }
  bool isRegisterClass() const { return Kind == RegisterClass; }
  bool isUserClass() const { return Kind == UserClass; }

  /// Sets `ClassName` and the enumerator that goes with it, and the record that gave the name.
  void setName(StringRef Name, const Record* Namer = nullptr);

  /// The direct and indirect super classes, in no particular order.
  std::vector<const ClassInfo*> getAncestors() const;
  bool isSubsetOf(const ClassInfo& Other) const;

  ClassInfoKind Kind;

  /// The first one is the parent, by which tokens and user classes are sorted. A register set lists
  /// all the sets that contain it.
  std::vector<const ClassInfo*> SuperClasses;

  std::string EnumName;  ///< The enumerator of `MatchClassKind`.
  std::string ClassName; ///< The short name, for conversion signatures and traces.
  std::string ValueName; ///< The token's text or the records' names; empty for a derived set.
  /// The record that named the class, or the first that used a token; null for a derived set.
  const Record* Namer = nullptr;

  std::string PredicateMethod;
  std::string RenderMethod;
  std::string ParserMethod;   ///< Empty without a custom parser.
  std::string DiagnosticType; ///< Empty without a match code of its own.
  bool IsOptional = false;
  unsigned NumRegisters = 0;

  /// Its place among all classes once they are sorted. Each comes before its super classes.
  unsigned Position = 0;
};

/// Spells any text with the characters of an identifier: "ld.w" gives "ld_DOT_w".
std::string getEnumNameForToken(StringRef Text);

} // namespace vorn
