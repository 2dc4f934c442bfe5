// in-place-calls.cpp: the cases of actions done in place.
#include "evaluator/in-place-calls.h"

#include <climits>

#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/none.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/map.h"
#include "datatypes/series/series.h"
#include "evaluator/fast-paths.h"

namespace qel {

namespace {

// remainder of two integers, but by 0 and the one quotient out of range, which raise.
bool remainder_in_place(const Cell* arguments, Cell& result) {
  if (cell_type(arguments[0]) != Type::integer || cell_type(arguments[1]) != Type::integer) return false;
  const int32_t left = integer_value(arguments[0]);
  const int32_t right = integer_value(arguments[1]);
  if (right == 0 || (left == INT32_MIN && right == -1)) return false;
  result = make_cell(Type::integer, 0, static_cast<uint32_t>(left % right));
  return true;
}

// pick of a block! by an integer!: the element, none where there is none.
bool block_pick_in_place(const Cell* arguments, Cell& result) {
  if (cell_type(arguments[0]) != Type::block || cell_type(arguments[1]) != Type::integer) return false;
  const int64_t position = series_pick_position(arguments[0], integer_value(arguments[1]));
  result = position < 0 ? kNoneCell : *block_cell_at(arguments[0], position);
  return true;
}

// put into a map! of the key its last lookup found (a put after the select of the same key): the
// value set where the key is, and answered.
bool map_put_in_place(const Cell* arguments, Cell& result) {
  if (cell_type(arguments[0]) != Type::map || !map_put_found(arguments[0], arguments[1], arguments[2])) return false;
  result = arguments[2];
  return true;
}

}  // namespace

bool action_in_place(uint32_t slot, const Cell* arguments, uint32_t count, const int32_t* positions, Cell& result) {
  const Act act = act_of_slot(slot);
  switch (act) {
    case Act::Add: case Act::Subtract: case Act::Multiply: case Act::And: case Act::Or: case Act::Xor:
      return count == 2 && integer_arith_in_place(action_arith_code(slot), arguments[0], arguments[1], result);
    case Act::Remainder: return count == 2 && remainder_in_place(arguments, result);
    case Act::Pick: return count == 2 && block_pick_in_place(arguments, result);
    // select of a map! by a key of a type maps hold
    case Act::Select:
      return count == 2 && names_no_refinement(act, positions) && cell_type(arguments[0]) == Type::map &&
             map_select_in_place(arguments[0], arguments[1], result);
    case Act::Put: return count == 3 && names_no_refinement(act, positions) && map_put_in_place(arguments, result);
    default: return false;
  }
}

}  // namespace qel
