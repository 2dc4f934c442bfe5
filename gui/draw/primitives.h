// primitives.h: the lines and figures of the draw dialect. Each fills with the fill paint, then
// strokes with the pen; fitted paints span the figure's own box, or for paths the box of the
// area the stroke covers. Under a matrix that is not usable, or with a coordinate that is not
// finite, nothing is drawn.
#pragma once

#include <span>

#include "gui/draw/draw-context.h"
#include "runtime/cell.h"

namespace qel {

// Two points: one stroke, with the pen only. More: an open polyline, filled when a fill is set.
// The cells are points (draw-values.h).
void draw_line(DrawContext& context, std::span<const Cell> points);
// A closed figure through the points (triangle, polygon).
void draw_polygon(DrawContext& context, std::span<const Cell> points);
// The box between two corners in any order; a radius rounds its corners (at most half the
// shorter side).
void draw_box(DrawContext& context, DrawPoint a, DrawPoint b, double radius);
// The ellipse of the box at (x, y) of that width and height.
void draw_ellipse_box(DrawContext& context, double x, double y, double width, double height);

}  // namespace qel
