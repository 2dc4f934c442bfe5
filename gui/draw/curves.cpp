// curves.cpp: arcs, curves and splines as cairo paths.
#include "gui/draw/curves.h"

#include <cmath>
#include <numbers>

#include "gui/draw/draw-values.h"
#include "gui/draw/primitives.h"

namespace qel {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFullTurn = 359.999;
constexpr int kSplineSteps = 25;

double radians(double degrees) { return degrees * kPi / 180; }

// The ellipse's parametric angle (x = rx cos t, y = ry sin t) of the point at the polar angle.
double parametric(double polar, double rx, double ry) { return std::atan2(rx * std::sin(polar), ry * std::cos(polar)); }

// From parametric start to end the way the sweep turns: within one turn, 0 for no sweep.
double parametric_sweep(double start, double end, double sweep) {
  double turn = std::remainder(end - start, 2 * kPi);
  if (std::fabs(turn) < 1e-12) return 0;
  if (sweep > 0 && turn < 0) turn += 2 * kPi;
  if (sweep < 0 && turn > 0) turn -= 2 * kPi;
  return turn;
}

DrawPoint lerp(DrawPoint a, DrawPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Lines along the Catmull-Rom segment from p1 to p2, with p0 and p3 beside them, at t = 0.04 ...
// 1.0 (the segment's start is where the path already is).
void spline_segment(cairo_t* cr, DrawPoint p0, DrawPoint p1, DrawPoint p2, DrawPoint p3) {
  auto at = [](double a, double b, double c, double d, double t) {
    return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (3 * (b - c) + d - a) * t * t * t);
  };
  for (int step = 1; step <= kSplineSteps; ++step) {
    const double t = double(step) / kSplineSteps;
    libcairo.cairo_line_to(cr, at(p0.x, p1.x, p2.x, p3.x, t), at(p0.y, p1.y, p2.y, p3.y, t));
  }
}

}  // namespace

void draw_arc(DrawContext& context, DrawPoint centre, DrawPoint radii, double begin, double sweep, bool closed) {
  if (std::fabs(sweep) >= kFullTurn)
    return draw_ellipse_box(context, centre.x - radii.x, centre.y - radii.y, 2 * radii.x, 2 * radii.y);
  const double rx = std::fabs(radii.x), ry = std::fabs(radii.y);
  if (!context.state.matrix_usable || !is_finite(centre) || !std::isfinite(begin) || !std::isfinite(sweep)) return;
  // Swept about the centre in the unit circle's space, so the pen keeps the drawing's width.
  const Matrix unit = matrix_then(matrix_then(matrix_scale(rx, ry, {}), matrix_translate(centre.x, centre.y)), context.state.matrix);
  if (!matrix_usable(unit)) return;
  const double start = parametric(radians(begin), rx, ry);
  const double turn = parametric_sweep(start, parametric(radians(begin + sweep), rx, ry), sweep);
  cairo_t* cr = context.cr;
  const cairo_matrix_t unit_matrix = to_cairo(unit), drawing = to_cairo(context.state.matrix);
  libcairo.cairo_set_matrix(cr, &unit_matrix);
  libcairo.cairo_new_path(cr);
  if (closed) libcairo.cairo_move_to(cr, 0, 0);
  if (turn >= 0)
    libcairo.cairo_arc(cr, 0, 0, 1, start, start + turn);
  else
    libcairo.cairo_arc_negative(cr, 0, 0, 1, start, start + turn);
  if (closed) libcairo.cairo_close_path(cr);
  libcairo.cairo_set_matrix(cr, &drawing);
  const DrawBox unfitted;
  fill_and_stroke(context, &unfitted, closed);
}

void draw_curve(DrawContext& context, std::span<const Cell> points) {
  if (!context.state.matrix_usable || !all_finite(points)) return;
  const DrawPoint p1 = point_of(points[0]), p2 = point_of(points[1]), p3 = point_of(points[2]);
  DrawPoint c1 = p2, c2 = p3, end = p3;
  if (points.size() == 3) {
    c1 = lerp(p1, p2, 2.0 / 3);
    c2 = lerp(p3, p2, 2.0 / 3);
  } else {
    end = point_of(points[3]);
  }
  cairo_t* cr = context.cr;
  libcairo.cairo_new_path(cr);
  libcairo.cairo_move_to(cr, p1.x, p1.y);
  libcairo.cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
  fill_and_stroke(context, nullptr, false);
}

void draw_spline(DrawContext& context, std::span<const Cell> points, bool closed) {
  if (points.size() == 2) return draw_line(context, points);
  if (!context.state.matrix_usable || !all_finite(points)) return;
  const size_t n = points.size();
  auto p = [&](size_t k) { return point_of(points[k % n]); };
  cairo_t* cr = context.cr;
  libcairo.cairo_new_path(cr);
  libcairo.cairo_move_to(cr, p(0).x, p(0).y);
  spline_segment(cr, closed ? p(n - 1) : p(0), p(0), p(1), p(2));
  for (size_t k = 0; k + 3 < n; ++k) spline_segment(cr, p(k), p(k + 1), p(k + 2), p(k + 3));
  if (closed) {
    spline_segment(cr, p(n - 3), p(n - 2), p(n - 1), p(0));
    spline_segment(cr, p(n - 2), p(n - 1), p(0), p(1));
    libcairo.cairo_close_path(cr);
  } else {
    spline_segment(cr, p(n - 3), p(n - 2), p(n - 1), p(n - 1));
  }
  fill_and_stroke(context, nullptr, true);
}

}  // namespace qel
