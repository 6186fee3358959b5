// Intrinsics: the built-in functions of the compiler's intermediate language.

#pragma once

#include "vorn/ADT/Twine.h"
#include "vorn/CodeGen/MachineValueType.h"

#include <string>
#include <utility>
#include <vector>

namespace vorn {

class Record;
class RecordKeeper;

/// The checked view of one `Intrinsic` record.
struct CodeGenIntrinsic {
  /// The result and parameter types, each as a value type and as its `VORNType` record. A reference
  /// to an earlier overloaded type has that type's value type and its own record.
  struct IntrinsicSignature {
    std::vector<MVT::SimpleValueType> RetVTs;
    std::vector<const Record*> RetTypeDefs;
    std::vector<MVT::SimpleValueType> ParamVTs;
    std::vector<const Record*> ParamTypeDefs;
  };

  /// The bits of `ModRef`.
  enum ModRefBits : unsigned {
    NoMem = 0,
    AccessesAnywhere = 1, ///< Not only through the pointer arguments.
    ReadsMem = 2,
    WritesMem = 4,
    AnyMem = AccessesAnywhere | ReadsMem | WritesMem,
  };

  enum ArgAttribute { NoCapture, ReadOnly, ReadNone };

  explicit CodeGenIntrinsic(const Record* R);

  /// Ends the run at the record; `Complaint` continues the sentence "Intrinsic 'name' ...".
  [[noreturn]] void fail(const Twine& Complaint) const;

  /// Rejects a reference to any but the `NumOverloaded` overloaded types that precede it.
  void checkTypeReference(int64_t Number, unsigned NumOverloaded) const;

  const Record* TheDef;
  std::string Name;     ///< The function name, such as "vorn.bswap".
  std::string EnumName; ///< The record name without "int_".
  std::string GCCBuiltinName;
  std::string MSBuiltinName;
  std::string TargetPrefix;
  IntrinsicSignature IS;
  unsigned ModRef = AnyMem;
  bool isOverloaded = false;
  bool isCommutative = false;
  bool canThrow = false;
  bool isNoDuplicate = false;
  bool isNoReturn = false;
  bool isConvergent = false;

  /// Pairs of parameter number and attribute, sorted; duplicates stay.
  std::vector<std::pair<unsigned, ArgAttribute>> ArgumentAttributes;
};

/// The target-specific or the target-independent intrinsics, sorted by function name. This is the
/// order of their IDs in all generated code.
std::vector<CodeGenIntrinsic> LoadIntrinsics(const RecordKeeper& Records, bool WantTarget);

} // namespace vorn
