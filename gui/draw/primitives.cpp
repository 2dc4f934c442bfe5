// primitives.cpp: lines, polygons, boxes and ellipses on cairo.
#include "gui/draw/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/draw/draw-values.h"
#include "gui/draw/paints.h"
#include "gui/draw/shadows.h"

namespace qel {

namespace {

constexpr double kPi = std::numbers::pi;

// The box of the area the current path's stroke covers (its own box when there is no stroke).
DrawBox stroke_bounds(const DrawContext& context) {
  DrawBox box;
  // A width that is not positive strokes nothing, so the path's own extents stand in for the area
  // the stroke would cover.
  if (context.state.line.width > 0)
    libcairo.cairo_stroke_extents(context.cr, &box.left, &box.top, &box.right, &box.bottom);
  else
    libcairo.cairo_path_extents(context.cr, &box.left, &box.top, &box.right, &box.bottom);
  return box;
}

// The path through the points, closed or left open.
void trace_points(const DrawContext& context, std::span<const Cell> points, bool closed) {
  // The new path replaces any current one, and the first cairo_line_to on it acts as a move to its
  // point, so no separate move is needed.
  libcairo.cairo_new_path(context.cr);
  for (const Cell& cell : points) {
    const DrawPoint p = point_of(cell);
    libcairo.cairo_line_to(context.cr, p.x, p.y);
  }
  if (closed) libcairo.cairo_close_path(context.cr);
}

void draw_polyline(DrawContext& context, std::span<const Cell> points, bool closed) {
  // Both checks come before any tracing, so a bad point or an unusable matrix leaves the current
  // path and the target untouched.
  if (!context.state.matrix_usable || !all_finite(points)) return;
  trace_points(context, points, closed);
  // Without an own box, fitted paints span the stroke's covered area, which fill_and_stroke
  // measures from this path.
  fill_and_stroke(context, nullptr, true);
}

void trace_rounded_box(cairo_t* cr, const DrawBox& box, double radius) {
  libcairo.cairo_new_path(cr);
  // Corners go clockwise from the top-right at angles -π/2, 0, π/2 and π (y grows downward). Each
  // arc joins the previous one with a straight line, which forms the sides. draw_box keeps the
  // radius within half the shorter side, so arcs never cross.
  libcairo.cairo_arc(cr, box.right - radius, box.top + radius, radius, -kPi / 2, 0);
  libcairo.cairo_arc(cr, box.right - radius, box.bottom - radius, radius, 0, kPi / 2);
  libcairo.cairo_arc(cr, box.left + radius, box.bottom - radius, radius, kPi / 2, kPi);
  libcairo.cairo_arc(cr, box.left + radius, box.top + radius, radius, kPi, 3 * kPi / 2);
  libcairo.cairo_close_path(cr);
}

// What maps the unit circle onto the ellipse in the box, then onto the drawing.
Matrix ellipse_matrix(const DrawBox& box, const Matrix& drawing) {
  // For example, box (10,20)-(50,40) scales by (20,10), then moves to (30,30). The unit circle's
  // point (1,0) lands at (50,30), the box's right edge, before the drawing's matrix applies.
  const DrawPoint centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  return matrix_then(matrix_then(matrix_scale(box.width() / 2, box.height() / 2, {}), matrix_translate(centre.x, centre.y)),
                     drawing);
}

// The unit circle under a matrix that stretches it to the radii and moves it to the centre; the
// path keeps its place when the drawing's matrix comes back for the stroke.
void trace_ellipse(cairo_t* cr, const DrawBox& box, const Matrix& drawing) {
  // cairo keeps path points in device space, so the arc traced under the ellipse matrix stays in
  // place once the drawing's matrix is set back for filling and stroking.
  const cairo_matrix_t ellipse = to_cairo(ellipse_matrix(box, drawing)), restored = to_cairo(drawing);
  libcairo.cairo_set_matrix(cr, &ellipse);
  libcairo.cairo_new_path(cr);
  libcairo.cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  libcairo.cairo_close_path(cr);
  libcairo.cairo_set_matrix(cr, &restored);
}

// The figure with its shadows under it.
void draw_figure(DrawContext& context, const Figure& figure) {
  // Shadows go first, so the figure paints over them.
  if (!context.state.shadows.empty()) draw_shadows(context, figure);
  paint_figure(context, figure);
}

}  // namespace

bool all_finite(std::span<const Cell> points) {
  // An empty span counts as all finite.
  return std::all_of(points.begin(), points.end(), [](const Cell& point) { return is_finite(point_of(point)); });
}

void fill_and_stroke(DrawContext& context, const DrawBox* own, bool fill) {
  const DrawState& state = context.state;
  // Bounds are measured only when a fitted paint needs them; the comparison relies on fitted kinds
  // coming last in PaintKind.
  DrawBox bounds;
  if (own != nullptr)
    bounds = *own;
  else if ((fill && state.fill.kind >= PaintKind::fitted_gradient) || state.pen.kind >= PaintKind::fitted_gradient)
    bounds = stroke_bounds(context);
  // The preserve calls keep the path, so the stroke follows the same outline the fill used; the
  // final new_path drops it.
  if (fill && use_paint(context, state.fill, bounds)) libcairo.cairo_fill_preserve(context.cr);
  if (use_paint(context, state.pen, bounds)) libcairo.cairo_stroke_preserve(context.cr);
  libcairo.cairo_new_path(context.cr);
}

void trace_figure(const DrawContext& context, const Figure& figure) {
  cairo_t* cr = context.cr;
  const DrawBox& box = figure.box;
  if (figure.kind == Figure::Kind::ellipse) return trace_ellipse(cr, box, context.state.matrix);
  if (figure.radius > 0) return trace_rounded_box(cr, box, figure.radius);
  libcairo.cairo_new_path(cr);
  libcairo.cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
}

bool figure_usable(const Figure& figure, const Matrix& drawing) {
  // An ellipse's own matrix scales by half the box's sides, so a box with no width or height makes
  // it unusable.
  return matrix_usable(figure.kind == Figure::Kind::ellipse ? ellipse_matrix(figure.box, drawing) : drawing);
}

void paint_figure(DrawContext& context, const Figure& figure) {
  trace_figure(context, figure);
  fill_and_stroke(context, &figure.box, true);
}

void draw_line(DrawContext& context, std::span<const Cell> points) {
  // Only exactly two points take this single-stroke branch. It has no fill, and the box between
  // its ends spans fitted pens.
  if (points.size() > 2) return draw_polyline(context, points, false);
  if (!context.state.matrix_usable || !all_finite(points)) return;
  trace_points(context, points, false);
  const DrawBox box = box_of_corners(point_of(points[0]), point_of(points[1]));
  fill_and_stroke(context, &box, false);
}

void draw_polygon(DrawContext& context, std::span<const Cell> points) { draw_polyline(context, points, true); }

void draw_box(DrawContext& context, DrawPoint a, DrawPoint b, double radius) {
  if (!context.state.matrix_usable || !is_finite(a) || !is_finite(b)) return;
  const DrawBox box = box_of_corners(a, b);
  // For example, a 100×40 box with radius 30 gets min(30, 50, 20) = 20.
  draw_figure(context, {Figure::Kind::box, box, std::min({radius, box.width() / 2, box.height() / 2})});
}

void draw_ellipse_box(DrawContext& context, double x, double y, double width, double height) {
  // fabs lets a negative size extend the other way. For example, x = 10 and width = -20 give
  // centre x 0 and rx 10.
  const double rx = std::fabs(width) / 2, ry = std::fabs(height) / 2;
  const DrawPoint centre{x + width / 2, y + height / 2};
  // Written as !(> 0) so a NaN radius is rejected too.
  if (!context.state.matrix_usable || !is_finite(centre) || !(rx > 0 && ry > 0)) return;
  const Figure figure{Figure::Kind::ellipse, box_of_corners({centre.x - rx, centre.y - ry}, {centre.x + rx, centre.y + ry})};
  if (figure_usable(figure, context.state.matrix)) draw_figure(context, figure);
}

}  // namespace qel
