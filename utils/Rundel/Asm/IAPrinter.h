// An instruction alias as the generated printer knows it: a test, and a string in which "$" and the
// bytes after it stand for an operand.

#pragma once

#include "Target/CodeGenInstAlias.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

/// One alias, and the conditions under which it is printed.
class IAPrinter {
public:
  /// The machine operand that stands for a name, and the method that prints it.
  struct Slot {
    unsigned OpIdx;
    std::optional<unsigned> PrintMethodIdx; ///< None for `printOperand`.
  };

  explicit IAPrinter(const CodeGenInstAlias& Alias) : Alias(&Alias) {}

  std::vector<std::string> Conditions;
  /// The first operand type whose string predicate the conditions call, if any.
  const Record* ValidatedType = nullptr;

  /// Says where the operand of that name is printed from, replacing what was said before.
  void addOperand(StringRef Name, Slot Where);
  const Slot* findOperand(StringRef Name) const;

  /// Encodes the assembly string once all operands are known. An operand that the result does not
  /// have is a fatal error.
  void encode();

  /// Writes the statement that selects the encoded string if all conditions hold.
  void print(raw_ostream& OS) const;

private:
  void encodeOperand(StringRef& Rest, raw_ostream& OS) const;
  void checkNumberEscape(StringRef Rest, bool& InFirstWord) const;

  const CodeGenInstAlias* Alias;
  std::map<StringRef, Slot> OperandSlots;
  std::string Encoded; ///< The text of the string literal.
};

} // namespace vorn
