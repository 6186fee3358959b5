// The decision tree that tells instructions of one size apart by the bits of their words.
//
// Each node picks the run of bits that splits its instructions into the most groups, and hands
// every group to a child. Instructions that leave a bit of the run open form a group of their own,
// which is tried when all others have failed.

#pragma once

#include "Encoding/DecoderOperands.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class BitsInit;
class DecoderTableInfo;
class FilterChooser;
class Record;

/// One bit of a word, as an instruction defines it or as the enclosing filters have found it.
enum bit_value_t : uint8_t { BIT_ONE, BIT_ZERO, BIT_VARIABLE, BIT_UNTESTED };

/// The bits of a word, least significant first.
using insn_t = std::vector<bit_value_t>;

/// Consecutive bits of a word.
struct BitRun {
  unsigned StartBit;
  unsigned NumBits;

  /// The generated interpreter compares values of at most this many bits.
  static constexpr unsigned MaxFieldBits = 32;

  /// The run cut into fields that the interpreter can compare, lowest first.
  std::vector<BitRun> getFields() const;

  /// The value of a run that is one field; nothing unless all its bits are fixed.
  std::optional<uint32_t> getValue(const insn_t& Insn) const;
};

/// An instruction that takes part in decoding.
struct DecodableInst {
  const Record* TheDef;
  unsigned Opcode;
  OperandInfoList Operands;
  insn_t Bits;
  /// The width of "Inst" if it was reversed for a little-endian target, and 0 if not. The bits of
  /// "SoftFail", which was not, then count from the other end of the word.
  unsigned ReversedWidth = 0;
};

using DecodableList = std::vector<const DecodableInst*>;

/// The lowest `BitWidth` bits of an instruction's "Inst". Those marked in "SoftFail" are variable.
insn_t insnWithID(const DecodableInst& Inst, uint64_t BitWidth);

/// The bit of "SoftFail" that marks bit `Bit` of the word, which is that of "Inst" as the
/// description numbers it; none if "SoftFail" is too narrow to hold it.
std::optional<unsigned> getSoftFailBit(const DecodableInst& Inst, const BitsInit* SoftFail,
                                       unsigned Bit);

/// The split of a chooser's instructions by the value of one field.
class Filter {
public:
  Filter(const FilterChooser& Owner, BitRun Field);

  /// How well the field separates the instructions; 0 if it does not at all.
  size_t getScore() const { return FilteredInstructions.size() + VariableInstructions.empty(); }

  /// Builds the children. They refer to this filter's lists, so it must not move afterwards.
  void recurse();

  void emitTableEntry(DecoderTableInfo& Info) const;

private:
  /// The instruction that fixes the field, if only one does. It is checked without a child.
  const DecodableInst* getSingleFiltered() const;

  const FilterChooser* Owner;
  BitRun Field;
  std::map<uint32_t, DecodableList> FilteredInstructions;
  DecodableList VariableInstructions;
  std::map<uint32_t, std::unique_ptr<FilterChooser>> FilterChooserMap;
  std::unique_ptr<FilterChooser> VariableFC;
};

/// A node of the tree. Constructing it builds the whole tree below it.
class FilterChooser {
public:
  /// `Instructions` must not be empty and must outlive the chooser.
  FilterChooser(const DecodableList& Instructions, insn_t State, const FilterChooser* Parent);
  FilterChooser(const FilterChooser&) = delete;
  FilterChooser& operator=(const FilterChooser&) = delete;

  /// Appends the byte code of this subtree, or reports a conflict on standard error.
  void emitTableEntries(DecoderTableInfo& Info) const;

private:
  friend class Filter;

  enum BitAttribute : uint8_t { ATTR_TESTED, ATTR_ALL_KNOWN, ATTR_ALL_VARIABLE, ATTR_SOME_KNOWN };

  void doFilter();
  std::vector<BitAttribute> classifyBits() const;
  bool filterProcessor(const std::vector<BitAttribute>& Attributes, BitAttribute Wanted);
  bool filterOnFirstIsland();

  /// The runs of bits that an instruction fixes and no enclosing filter has, lowest first.
  std::vector<BitRun> getIslands(const insn_t& Insn) const;

  void emitSingletonTableEntry(DecoderTableInfo& Info, const DecodableInst& Inst) const;
  void reportConflict() const;

  const DecodableList& Instructions;
  insn_t State; ///< What the enclosing filters have found.
  const FilterChooser* Parent;
  std::optional<Filter> BestFilter; ///< None for a single instruction and for a conflict.
};

} // namespace vorn
