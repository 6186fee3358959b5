// How the template values of a defm are bound in the instances of one prototype, worked out once.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/Rundel/Record/Record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

/// What binding some names does in the records that start with the fields of one prototype,
/// worked out once from the prototype: which fields mention the names, and how each is bound.
/// The fields that no name reaches are not looked at, and a field that reads one name only
/// keeps its results by that name's value.
class BindingPlan {
public:
  BindingPlan(const Record& Prototype, ArrayRef<const Init*> Names);

  /// Whether the plan was made for binding `Names`.
  bool isFor(ArrayRef<const Init*> Names) const { return ArrayRef(this->Names) == Names; }

  /// Whether `Fields`, which start as those of the prototype, can be bound by the plan.
  bool fits(ArrayRef<RecordVal> Fields) const;

  /// The fields that may mention NAME, for substituting it in an instance.
  ArrayRef<uint32_t> getNameCandidates() const { return NameCandidates; }

  /// The fields, in rising order, that can still hold references after the last binding, if it
  /// followed the plan and removed the bound fields; null otherwise. Resolving the instance need
  /// look at no other: on the large benchmark target that saves 7 M instructions of parsing.
  const std::vector<uint32_t>* getOpenFields() const { return Followed ? &OpenFields : nullptr; }

  /// Appends the instruction words that the last binding made and that resolving keeps.
  void appendKeptValues(std::vector<Record::KeptValue>& Kept) const;

private:
  friend class ConstantBinder;
  friend class Record;

  /// How a field is bound: by substitution in a plain value, or name by name in a computed one;
  /// or not at all, as an operator may read more than the bound fields.
  enum class Way : uint8_t { Plain, Computed, Refused };

  struct Step {
    uint32_t Index;    ///< Of the field.
    uint32_t Position; ///< Of its name among the bound ones, or their number.
    Way How;
    const Init* Value; ///< In the prototype. Another value is looked at afresh.
    /// The one bound name that a plain value reads, if it reads only one, and the results by
    /// that name's value: the resolved value and the value converted to the field's type.
    /// On the large benchmark target, whose operand lists read only the register class, this
    /// saves 18 M instructions, 4% of parsing.
    uint32_t Slot;
    struct Result {
      const Init* Resolved;
      const Init* Converted;
    };
    DenseMap<const Init*, Result> Results = {};
    /// A field whose name value differs in every instance stops keeping results.
    uint32_t NumLookups = 0;
    uint32_t NumHits = 0;
    /// For a bits value whose references are all to single bits of fields, the bits that take
    /// a bit of a bound name's value: an instruction word is bound without a walk over its bits.
    std::vector<BitSubstitution> Holes = {};
    bool HasHoles = false;
    /// For such a value, the fields whose bits it keeps, if it refers to nothing else but
    /// bound names; and the value that the last binding made.
    std::vector<Record::BitsReader> KeptFields = {};
    bool CanKeep = false;
    const Init* LastResult = nullptr;
    /// For a computed value that pastes texts and bound names, and is no bound name's field
    /// itself, the pieces in order: a text, or the position of a name. Binding it to texts
    /// comes down to joining them; on the large benchmark target that saves 9 M instructions.
    struct Piece {
      const StringInit* Text;
      uint32_t Position;
    };
    std::vector<Piece> Pieces = {};
  };

  static std::vector<Step::Piece> findPieces(const Init* V, ArrayRef<const Init*> Names);

  std::vector<const Init*> Names;
  std::vector<uint32_t> NameIndices; ///< Of the fields of `Names`.
  std::vector<uint32_t> NameCandidates;
  std::vector<Step> Steps;
  /// Of the fields that are not constant in the prototype, as they stand once the bound ones go.
  std::vector<uint32_t> OpenFields;
  bool Followed = false;
  size_t NumFields;
  bool Usable = true;
};

} // namespace vorn
