// The automaton with which a VLIW packetizer tells whether one more instruction fits a packet.
//
// A resource state is a mask of the units in use. An instruction may have a choice of units, so a
// state of the automaton is the set of all resource states that the packet so far could be in.

#pragma once

#include "vorn/ADT/ArrayRef.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

/// The units that one mask can hold.
inline constexpr unsigned DFA_MAX_RESOURCES = 16;
/// The masks that one input can hold.
inline constexpr unsigned DFA_MAX_RESTERMS = 4;

/// What an instruction needs: for each of its stages, a mask of the units of which it takes one.
using InsnClass = std::vector<unsigned>;

/// The masks of a class side by side, the first in the highest place.
using DFAInput = uint64_t;
DFAInput getDFAInsnInput(const InsnClass& Class);

/// For traces.
std::string describeInsnClass(const InsnClass& Class);

/// By unit: all the units that taking it takes, or 0 when it is no combination.
using ComboMasks = std::array<unsigned, DFA_MAX_RESOURCES>;

/// Adding an instruction that needs `Input` leads to `NextState`.
struct DFATransition {
  DFAInput Input;
  unsigned NextState;
};

/// The transitions of each state, in the order of their classes. State 0 is the empty packet.
using DFA = std::vector<std::vector<DFATransition>>;

/// States are numbered as they are found: depth first, trying the classes in the order given.
DFA buildDFA(ArrayRef<InsnClass> Classes, const ComboMasks& Combos);

} // namespace vorn
