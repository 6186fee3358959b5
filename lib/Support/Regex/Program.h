// A compiled regular expression: a flat list of operations, each of which is a state of the
// matcher.

#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace regex {

/// The constructs are laid out like this:
///
///     x+     PLUS_BEGIN x PLUS_END
///     x*     QUEST_BEGIN PLUS_BEGIN x PLUS_END QUEST_END
///     x|y    CHOICE_BEGIN x OR_BACK OR_NEXT y CHOICE_END
///     x?     CHOICE_BEGIN x OR_BACK OR_NEXT CHOICE_END
///     \1     BACKREF_BEGIN (a copy of group 1) BACKREF_END
///
/// The copy matches whatever the reference can, so a scan without backtracking can rule texts out.
enum OpCode : uint32_t {
  OP_END,    ///< Opens and closes the list.
  OP_CHAR,   ///< The operand is the character.
  OP_ANY,    ///< `.`
  OP_ANYOF,  ///< The operand is the number of a set.
  OP_BOL,    ///< `^`
  OP_EOL,    ///< `$`
  OP_BOW,    ///< `[[:<:]]`
  OP_EOW,    ///< `[[:>:]]`
  OP_PASS,   ///< Does nothing.
  OP_LPAREN, ///< The operand of this and the next three is the number of a group.
  OP_RPAREN,
  OP_BACKREF_BEGIN,
  OP_BACKREF_END,
  OP_PLUS_BEGIN, ///< The operand of this and the next three is the distance to the other end.
  OP_PLUS_END,
  OP_QUEST_BEGIN,
  OP_QUEST_END,
  OP_CHOICE_BEGIN, ///< The operand is the distance to the first OP_OR_NEXT.
  OP_OR_BACK,      ///< Ends an alternative that is not the last.
  OP_OR_NEXT,      ///< The operand is the distance to the next one, or to OP_CHOICE_END.
  OP_CHOICE_END,
};

struct Operation {
  OpCode Code : 5;
  uint32_t Operand : 27;

  bool readsCharacter() const { return Code >= OP_CHAR && Code <= OP_ANYOF; }
  bool isAssertion() const { return Code >= OP_BOL && Code <= OP_EOW; }
};

using CharSet = std::bitset<256>;

/// The operations from First up to Last. A match of them is a path that arrives at Last.
struct OpRange {
  size_t First;
  size_t Last;
};

/// The matcher's sets of states. They stay with the program, so that matching allocates nothing.
struct StateStorage {
  /// The states to enter at the next position; empty between scans.
  std::vector<uint32_t> Pending;
  /// The states that wait for a character.
  std::vector<uint32_t> Active;
  /// For each state, the last Round in which it was entered.
  std::vector<uint64_t> Entered;
  uint64_t Round = 0;
};

} // namespace regex

struct vorn_regprog {
  std::vector<regex::Operation> Ops;
  std::vector<regex::CharSet> Sets;
  unsigned Flags = 0;
  size_t NumGroups = 0;
  bool HasBackReferences = false;
  /// Whether a match can start only at the start of the text.
  bool IsAnchored = false;
  /// If anchored, what the text must start with.
  std::string Prefix;
  /// The longest run of characters that every match contains.
  std::string Required;
  mutable regex::StateStorage States;

  regex::OpRange whole() const { return {1, Ops.size() - 1}; }

  /// Whether operation Index, which must be one that reads a character, takes this one.
  bool takes(size_t Index, unsigned char C) const {
    const regex::Operation Op = Ops[Index];
    if (Op.Code == regex::OP_CHAR)
      return Op.Operand == C;
    return Op.Code == regex::OP_ANY || Sets[Op.Operand][C];
  }

  /// The last operation of the loop, optional part or choice whose chain of distances passes Index.
  size_t endOfConstruct(size_t Index) const {
    do {
      Index += Ops[Index].Operand;
    } while (Ops[Index].Code == regex::OP_OR_NEXT);
    return Index;
  }
};

} // namespace vorn
