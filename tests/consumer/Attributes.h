// Attributes of functions and their parameters. Their kinds are those of the example.

#pragma once

#include "Basics.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorn {

// Keeps function attributes in standard maps and sets. AttributeSet gathers kinds by index,
// Function stores kinds apart from named string values, and StringSwitch picks a value by
// comparing text. VORNContext holds no state, and both get functions ignore it.
struct VORNContext {};

struct Attribute {
  enum AttrKind {
    None,
#define GET_ATTR_ENUM
#include "FunctionAttributes-attrs.inc"
  };

  // The view points into this object; getFnAttribute returns a copy, which must outlive any view
  // taken from it.
  StringRef getValueAsString() const { return Value; }

  std::string Value;
};

/// The attributes of a function, and of its parameters from index 1.
struct AttributeSet {
  static constexpr unsigned FunctionIndex = ~0u;

  static AttributeSet get(VORNContext&, unsigned Index, ArrayRef<Attribute::AttrKind> Kinds) {
    return {{{Index, {Kinds.begin(), Kinds.end()}}}};
  }
  static AttributeSet get(VORNContext&, ArrayRef<AttributeSet> Parts) {
    AttributeSet Whole;
    for (const AttributeSet& Part : Parts)
      Whole.ByIndex.insert(Part.ByIndex.begin(), Part.ByIndex.end());
    return Whole;
  }

  std::map<unsigned, std::vector<Attribute::AttrKind>> ByIndex;
};

class Function {
public:
  bool hasFnAttribute(Attribute::AttrKind Kind) const { return Kinds.contains(Kind); }
  void addFnAttr(Attribute::AttrKind Kind) { Kinds.insert(Kind); }
  void removeFnAttr(Attribute::AttrKind Kind) { Kinds.erase(Kind); }

  Attribute getFnAttribute(StringRef Name) const {
    return Named.contains(Name) ? Named.at(Name) : Attribute();
  }
  void addFnAttr(StringRef Name, const char* Value) { Named[Name] = {Value}; }

private:
  std::set<Attribute::AttrKind> Kinds;
  // Keys are views, so the text of each name must outlive the Function; values are copied.
  std::map<StringRef, Attribute> Named;
};

template <typename T>
struct StringSwitch {
  explicit StringSwitch(StringRef Subject) : Subject(Subject) {}
  StringSwitch& Case(StringRef Text, T Value) {
    // The first matching Case wins.
    if (!Result && Text == Subject)
      Result = Value;
    return *this;
  }
  T Default(T Value) const { return Result.value_or(Value); }

  StringRef Subject;
  std::optional<T> Result;
};

} // namespace vorn
