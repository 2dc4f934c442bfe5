// in-place-calls.h: calls of actions whose result, for their commonest arguments, is a few
// instructions away: two integers' arithmetic and remainder, a block's element by its index, a
// map!'s value by its key, and a map!'s value set for the key its last lookup found.
// Done in place they give the value the action's entry would, and raise nothing, run no code and
// allocate nothing, so a caller that has the arguments' values need not open the call's frame.
#pragma once

#include <cstdint>

#include "datatypes/scalars/math-ops.h"
#include "runtime/actions.h"
#include "runtime/cell.h"

namespace qel {

// The arithmetic code (math-ops.h) an action slot computes in place on two integers whose result
// fits: add, subtract, multiply, and, or, xor; -1 for any other slot.
constexpr int32_t action_arith_code(uint32_t slot) {
  switch (act_of_slot(slot)) {
    case Act::Add: return kOpAdd;
    case Act::Subtract: return kOpSubtract;
    case Act::Multiply: return kOpMultiply;
    case Act::And: return kOpAnd;
    case Act::Or: return kOpOr;
    case Act::Xor: return kOpXor;
    default: return -1;
  }
}

// The arguments of the calls done in place that a paren or an operand holds.
inline constexpr uint32_t kInPlaceArguments = 2;

// Whether a call of an action names none of its refinements: their positions are all -1, or
// there are none (null).
inline bool names_no_refinement(Act act, const int32_t* positions) {
  if (!positions) return true;
  for (size_t r = 0; r < refinement_count(act); ++r)
    if (positions[r] != -1) return false;
  return true;
}

// The value the call of the action in `slot` with `count` arguments gives, written to `result`
// (which may be the first argument's cell) when the case is one done in place: a call naming no
// refinement (`positions`, -1 each; null when the caller knows it names none). False, nothing
// written, for every other case (the caller calls the entry, which raises where the call is
// wrong). The cases done in place are of types the action's arguments take, so the caller need not
// check them first.
bool action_in_place(uint32_t slot, const Cell* arguments, uint32_t count, const int32_t* positions, Cell& result);

// Whether some calls of the action in a slot are done in place: a caller that meets every action
// asks this first.
constexpr bool action_has_in_place_cases(uint32_t slot) {
  switch (act_of_slot(slot)) {
    case Act::Remainder: case Act::Pick: case Act::Select: case Act::Put: return true;
    default: return action_arith_code(slot) >= 0;
  }
}

// action_in_place for any function value: false for all but an action's call.
inline bool call_in_place(const Cell& function, const Cell* arguments, uint32_t count, Cell& result,
                          const int32_t* positions = nullptr) {
  return cell_type(function) == Type::action && action_in_place(function.w1, arguments, count, positions, result);
}

}  // namespace qel
