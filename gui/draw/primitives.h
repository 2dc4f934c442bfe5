// primitives.h: the lines and figures of the draw dialect. Each fills with the fill paint, then
// strokes with the pen; fitted paints span the figure's own box, or for paths the box of the
// area the stroke covers. Under a matrix that is not usable, or with a coordinate that is not
// finite, nothing is drawn.
#pragma once

#include <span>

#include "gui/draw/draw-context.h"
#include "runtime/cell.h"

namespace qel {

// A figure that casts shadows: a box (its corners rounded by the radius) or the ellipse inside
// the box, in the drawing's space.
struct Figure {
  enum class Kind : uint8_t { box, ellipse };
  Kind kind;
  DrawBox box;  // ordered
  double radius = 0;
};

// Two points: one stroke, with the pen only. More: an open polyline, filled when a fill is set.
// The cells are points (draw-values.h).
void draw_line(DrawContext& context, std::span<const Cell> points);
// A closed figure through the points (triangle, polygon).
void draw_polygon(DrawContext& context, std::span<const Cell> points);
// The box between two corners in any order; a radius rounds its corners (at most half the
// shorter side). With shadows.
void draw_box(DrawContext& context, DrawPoint a, DrawPoint b, double radius);
// The ellipse of the box at (x, y) of that width and height. With shadows.
void draw_ellipse_box(DrawContext& context, double x, double y, double width, double height);

// Whether the figure can be drawn under the matrix (an ellipse's own matrix included).
bool figure_usable(const Figure& figure, const Matrix& drawing);
// The figure's path under the context's matrix (figure_usable), in place of the current path.
void trace_figure(const DrawContext& context, const Figure& figure);
// The figure filled, then stroked, under the context's matrix (figure_usable): no shadows.
void paint_figure(DrawContext& context, const Figure& figure);

// Fills the current path (when `fill` and a fill is set), then strokes it, then drops it. `own`
// is the figure's own box, which fitted paints span; without one they span the box of the area
// the stroke covers.
void fill_and_stroke(DrawContext& context, const DrawBox* own, bool fill);

// Whether every cell (a point) has finite coordinates.
bool all_finite(std::span<const Cell> points);

}  // namespace qel
