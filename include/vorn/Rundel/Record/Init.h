// What all values of the record language have in common. Values are immutable, exist once for each
// content and live until the process ends, so they are shared freely and compared by address.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/RecTy.h"
#include "vorn/Support/Casting.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class raw_ostream;
class Record;
class RecordVal;

/// A set of field names that may hold too many, but never too few: a name's hash picks its bit, so
/// names can share one. Each template argument is substituted in a pass of its own over all fields
/// of a record, and this lets that pass skip the values that do not mention it.
using FieldMask = uint32_t;
inline constexpr FieldMask NoFields = 0;
inline constexpr FieldMask AllFields = ~NoFields;

/// A value: a literal, a reference or an operator. Tell the kinds apart with `isa` and `dyn_cast`.
/// Conversions and selections answer null where they do not apply; the caller reports that.
class Init {
public:
  /// No value is of a `First` or `Last` kind; those bound the ranges that `classof` tests.
  enum class Kind : uint8_t {
    Bit,
    FirstTyped,
    Bits,
    Dag,
    Def,
    Field,
    Int,
    List,
    FirstOp,
    BinOp,
    TernOp,
    UnOp,
    LastOp,
    String,
    Var,
    VarListElement,
    LastTyped,
    Unset,
    VarBit,
  };

  Init(const Init&) = delete;
  Init& operator=(const Init&) = delete;

  Kind getKind() const { return TheKind; }

  /// Replacing the references to a field outside this mask cannot change the value. An operator, an
  /// element reference or a field access may fold at any time, and so depends on all fields.
  FieldMask getDependencies() const { return Dependencies; }
  bool dependsOn(FieldMask Fields) const { return Dependencies & Fields; }

  /// Whether the value holds no reference and no operator, so that resolving cannot change it.
  bool isConstant() const { return Dependencies == NoFields; }

  /// False for `?`, for the ternary operators and for bits with an incomplete bit. References, and
  /// lists and dags whatever they hold, are complete.
  bool isComplete() const;

  /// The value as the language writes it.
  std::string getAsString() const;

  /// The same, except that a string comes without its quotes.
  std::string getAsUnquotedString() const;

  /// Appends the text of `getAsString`.
  void appendTo(std::string& Text) const;

  /// Prints the value on standard error, without a line end.
  void dump() const;

  /// The value as it is stored in a field of type `Ty`.
  const Init* convertInitializerTo(const RecTy* Ty) const;

  /// The number that the value converts to, if it is known.
  std::optional<int64_t> getAsInteger() const;

  /// The bits value whose bit I is bit `Bits[I]` of this value.
  const Init* convertInitializerBitRange(ArrayRef<unsigned> Bits) const;

  /// The list of the given elements. One element of a reference is that element, not a list.
  const Init* convertInitListSlice(ArrayRef<unsigned> Elements) const;

  /// Whether this is `?` or a value of type bit, bits or int.
  bool hasBits() const;

  /// One bit of a value that `hasBits`. Past the value's width an int repeats its sign, `?` stays
  /// unset and all else is 0.
  const Init* getBit(unsigned Bit) const;

  /// The x of a bit reference x{n}; any other value itself.
  const Init* getBitVar() const;

  /// The n of a bit reference x{n}; 0 for any other value.
  unsigned getBitNum() const;

  /// The type of a field of this record-typed value.
  const RecTy* getFieldType(StringRef FieldName) const;

  /// Replaces references to the fields of `R` by the fields' values and folds the operators. Given
  /// `RV`, only references to that field are replaced, even when it is unset; otherwise those to
  /// every field that is set. `Owner` names the field that holds this value, for error messages.
  const Init* resolveReferences(const Record& R, const RecordVal* RV, StringRef Owner) const;

  /// Replaces the references to each of `Fields`, which need not belong to `R`, by its value, as if
  /// one after the other. The values must be constant.
  const Init* resolveReferencesTo(const Record& R, ArrayRef<RecordVal> Fields,
                                  StringRef Owner) const;

protected:
  constexpr Init(Kind K, FieldMask Dependencies) : Dependencies(Dependencies), TheKind(K) {}
  ~Init() = default;

private:
  FieldMask Dependencies;
  Kind TheKind;
};

/// Every value but `?`, a single bit and a reference to a single bit.
class TypedInit : public Init {
public:
  const RecTy* getType() const { return Type; }

  static bool classof(const Init* V) {
    return V->getKind() >= Kind::FirstTyped && V->getKind() <= Kind::LastTyped;
  }

protected:
  TypedInit(Kind K, FieldMask Dependencies, const RecTy* Type)
      : Init(K, Dependencies), Type(Type) {}
  ~TypedInit() = default;

private:
  const RecTy* Type;
};

/// The type of `V`, or null when `V` is null or has none.
inline const RecTy* getTypeOrNull(const Init* V) {
  const auto* Typed = dyn_cast<TypedInit>(V);
  return Typed ? Typed->getType() : nullptr;
}

raw_ostream& operator<<(raw_ostream& OS, const Init& V);

} // namespace vorn
