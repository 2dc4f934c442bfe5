// perspective.h: pixels drawn onto a quadrilateral in perspective. cairo's transforms are affine,
// so the picture is resampled here: each device pixel of the quadrilateral is mapped back through
// the inverse of the perspective transform and sampled bilinearly from the source.
#pragma once

#include <array>
#include <optional>

#include "gui/draw/draw-context.h"
#include "gui/draw/matrix.h"

namespace qel {

// The transform (on row vectors [x y 0 1]) that maps the rectangle (0, 0)-(width, height) onto
// the quadrilateral of the corners top-left, top-right, bottom-right, bottom-left; none when the
// corners enclose no area.
std::optional<Matrix4> perspective_matrix(double width, double height, const std::array<DrawPoint, 4>& corners);

// Draws the source surface's pixels (premultiplied ARGB32) mapped onto the quadrilateral of the
// corners, given in the drawing's space, clipped to it. With `affine` the map is the affine one
// of the first three corners (the fourth only closes the outline).
void draw_in_perspective(DrawContext& context, cairo_surface_t* source, const std::array<DrawPoint, 4>& corners, bool affine);

}  // namespace qel
