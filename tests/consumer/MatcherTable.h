// Takes the byte table of the DAG selector apart into its entries.

#pragma once

#include "Basics.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {

/// The table spells opcodes by name, so the numbers are ours. None is 0, which ends a list.
// clang-format off
enum MatcherOpcode : uint8_t {
  OPC_Scope = 1, OPC_SwitchOpcode, OPC_SwitchType, OPC_MoveChild, OPC_MoveParent,
  OPC_RecordNode, OPC_RecordMemRef, OPC_CaptureGlueInput,
  OPC_CheckSame, OPC_CheckType, OPC_CheckInteger, OPC_CheckOpcode, OPC_CheckCondCode,
  OPC_CheckValueType, OPC_CheckAndImm, OPC_CheckOrImm, OPC_CheckPatternPredicate,
  OPC_CheckPredicate, OPC_CheckComplexPat, OPC_CheckFoldableChainNode,
  OPC_EmitInteger, OPC_EmitRegister, OPC_EmitRegister2, OPC_EmitConvertToTarget, OPC_EmitNodeXForm,
  OPC_EmitMergeInputChains, OPC_EmitCopyToReg, OPC_EmitNode, OPC_MarkGlueResults,
  OPC_CompleteMatch, OPC_MorphNodeTo,

  // Short forms, which have a number in the opcode.
  OPC_RecordChild0 = 64, OPC_RecordChild1, OPC_RecordChild2, OPC_RecordChild3, OPC_RecordChild4,
  OPC_RecordChild5, OPC_RecordChild6, OPC_RecordChild7,
  OPC_CheckChild0Type = 72, OPC_CheckChild1Type, OPC_CheckChild2Type, OPC_CheckChild3Type,
  OPC_CheckChild4Type, OPC_CheckChild5Type, OPC_CheckChild6Type, OPC_CheckChild7Type,
  OPC_CheckChild0Same = 80, OPC_CheckChild1Same, OPC_CheckChild2Same, OPC_CheckChild3Same,
  OPC_CheckChild0Integer = 88, OPC_CheckChild1Integer, OPC_CheckChild2Integer,
  OPC_CheckChild3Integer, OPC_CheckChild4Integer,
  OPC_EmitMergeInputChains1_0 = 96, OPC_EmitMergeInputChains1_1, OPC_EmitMergeInputChains1_2,
};

enum MachineNodeFlag : uint8_t {
  OPFL_Chain = 1, OPFL_GlueInput = 2, OPFL_GlueOutput = 4, OPFL_MemRefs = 8,
  // Multiples of the first, for the number of operands that the pattern has matched.
  OPFL_Variadic0 = 16, OPFL_Variadic1 = 32, OPFL_Variadic2 = 48, OPFL_Variadic3 = 64,
};
// clang-format on

/// Throws unless every byte belongs to one entry, and every skip leads to the very end of the
/// alternative that it skips.
class MatcherTable {
public:
  struct Alternative;

  /// A short form is given as the long form that it stands for.
  struct Entry {
    MatcherOpcode Opcode;
    int Child = -1;                           ///< The operand that it concerns, if not the node.
    std::vector<uint64_t> Fields;             ///< The operands outside lists.
    std::vector<std::vector<uint64_t>> Lists; ///< Those that follow a count.
    std::vector<Alternative> Alternatives;
  };
  using Chain = std::vector<Entry>;

  struct Alternative {
    uint64_t Key; ///< The opcode or the type of a case.
    Chain Body;
  };

  explicit MatcherTable(ArrayRef<unsigned char> Bytes) : Bytes(Bytes.begin(), Bytes.end()) {
    if (Bytes.size() > 1)
      Root = readChain();
    require(read('b') == 0 && Position == Bytes.size(), "the table does not end here");
  }

  const std::vector<unsigned char> Bytes;
  Chain Root;

  /// Where each entry, each alternative but the first of a list, and each end of a list begins.
  std::vector<size_t> Boundaries;
  /// Where the skips lead, in the order in which they stand in the table.
  std::vector<size_t> SkipTargets;
  /// The distances of the skips, by the opcode of their scope or switch.
  std::map<MatcherOpcode, std::set<size_t>> SkipSizes;

private:
  /// The operands of an opcode: "b" is a byte, "w" two bytes and "v" a number of variable width.
  /// A capital is a list of such behind a count.
  static StringRef getLayout(MatcherOpcode Opcode) {
    // clang-format off
    static const std::map<MatcherOpcode, StringRef> Layouts = {
        {OPC_MoveChild, "b"}, {OPC_MoveParent, ""}, {OPC_RecordNode, ""}, {OPC_RecordMemRef, ""},
        {OPC_CaptureGlueInput, ""}, {OPC_CheckSame, "b"}, {OPC_CheckType, "b"},
        {OPC_CheckInteger, "v"}, {OPC_CheckOpcode, "w"}, {OPC_CheckCondCode, "b"},
        {OPC_CheckValueType, "b"}, {OPC_CheckAndImm, "v"}, {OPC_CheckOrImm, "v"},
        {OPC_CheckPatternPredicate, "b"}, {OPC_CheckPredicate, "b"}, {OPC_CheckComplexPat, "bb"},
        {OPC_CheckFoldableChainNode, ""}, {OPC_EmitInteger, "bv"}, {OPC_EmitRegister, "bb"},
        {OPC_EmitRegister2, "bw"}, {OPC_EmitConvertToTarget, "b"}, {OPC_EmitNodeXForm, "bb"},
        {OPC_EmitMergeInputChains, "B"}, {OPC_EmitCopyToReg, "bb"}, {OPC_EmitNode, "wbBV"},
        {OPC_MarkGlueResults, "V"}, {OPC_CompleteMatch, "V"}, {OPC_MorphNodeTo, "wbBV"},
    };
    // clang-format on
    return Layouts.at(Opcode);
  }

  void require(bool Condition, const std::string& Complaint) const {
    if (!Condition)
      throw std::runtime_error("at byte " + std::to_string(Position) + ": " + Complaint);
  }

  uint64_t read(char Form) {
    const uint64_t Low = Bytes.at(Position++);
    if (Form == 'w')
      return Low | read('b') << 8;
    return Form == 'v' && Low >= 128 ? (Low - 128) | read('v') << 7 : Low;
  }

  /// Reads up to an entry after which nothing can run.
  Chain readChain() {
    Chain Entries;
    do
      Entries.push_back(readEntry());
    while (Entries.back().Alternatives.empty() && Entries.back().Opcode != OPC_CompleteMatch &&
           Entries.back().Opcode != OPC_MorphNodeTo);
    return Entries;
  }

  Entry readEntry() {
    Boundaries.push_back(Position);
    Entry E;
    E.Opcode = MatcherOpcode(read('b'));
    if (E.Opcode == OPC_Scope || E.Opcode == OPC_SwitchOpcode || E.Opcode == OPC_SwitchType) {
      readAlternatives(E);
    } else if (E.Opcode >= OPC_EmitMergeInputChains1_0) {
      E.Lists = {{E.Opcode % 8u}};
      E.Opcode = OPC_EmitMergeInputChains;
    } else {
      if (E.Opcode >= OPC_RecordChild0) {
        static constexpr MatcherOpcode LongForms[] = {OPC_RecordNode, OPC_CheckType, OPC_CheckSame,
                                                      OPC_CheckInteger};
        E.Child = E.Opcode % 8;
        E.Opcode = LongForms[(E.Opcode - OPC_RecordChild0) / 8];
      }
      readOperands(E);
    }
    return E;
  }

  void readOperands(Entry& E) {
    for (const char Form : getLayout(E.Opcode)) {
      if (Form != 'B' && Form != 'V') {
        E.Fields.push_back(read(Form));
        continue;
      }
      for (uint64_t& Element : E.Lists.emplace_back(read('b')))
        Element = read(Form == 'B' ? 'b' : 'v');
    }
  }

  void readAlternatives(Entry& E) {
    while (const size_t Size = read('v')) {
      const uint64_t Key = E.Opcode == OPC_Scope ? 0 : read(E.Opcode == OPC_SwitchType ? 'b' : 'w');
      const size_t End = Position + Size;
      SkipSizes[E.Opcode].insert(Size);
      SkipTargets.push_back(End);
      E.Alternatives.push_back({Key, readChain()});
      require(Position == End, "an alternative ends, but its skip leads to " + std::to_string(End));
      Boundaries.push_back(Position);
    }
    require(!E.Alternatives.empty(), "there is no alternative");
  }

  size_t Position = 0;
};

} // namespace vorn
