// draw-values.h: the classes of argument values the draw dialect takes, read from a block's
// cells as they stand.
#pragma once

#include <bit>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "gui/draw/matrix.h"
#include "runtime/cell.h"

namespace qel {

// point: a pair! or a point2D!.
inline bool is_point(const Cell& value) { return cell_type(value) == Type::pair || cell_type(value) == Type::point2d; }
inline DrawPoint point_of(const Cell& value) {
  if (cell_type(value) == Type::pair) return {double(pair_x(value)), double(pair_y(value))};
  return {point_coordinate(value, 0), point_coordinate(value, 1)};
}

// number: an integer! or a float!.
inline bool is_number(const Cell& value) { return cell_type(value) == Type::integer || cell_type(value) == Type::float_; }
// scale: a number or a percent! (which holds its fraction).
inline bool is_scale(const Cell& value) { return is_number(value) || cell_type(value) == Type::percent; }
// The value of a number or a scale.
inline double number_of(const Cell& value) {
  return cell_type(value) == Type::integer ? integer_value(value) : float_value(value);
}

}  // namespace qel
