// planar.h: the coordinates of a planar value (pair! or point2D!), as back ends read positions.
#pragma once

#include "datatypes/scalars/coordinates.h"

namespace qel {

// Sets x and y from a pair! or point2D!; false (leaving them) for any other value.
inline bool planar_coordinates(const Cell& value, double& x, double& y) {
  if (cell_type(value) == Type::pair) {
    x = pair_x(value);
    y = pair_y(value);
    return true;
  }
  if (cell_type(value) == Type::point2d) {
    x = point_coordinate(value, 0);
    y = point_coordinate(value, 1);
    return true;
  }
  return false;
}

}  // namespace qel
