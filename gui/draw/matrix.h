// matrix.h: the affine matrices of the draw dialect and the 4x4 matrices of perspective drawing.
//
// A Matrix maps a point (x, y) to (xx x + xy y + x0, yx x + yy y + y0). Its six numbers lie in
// the order of the dialect's `matrix` block (m11 m12 m21 m22 dx dy) and of cairo_matrix_t, so
// one converts to the other by copying. Composition names the order of application:
// matrix_then(a, b) maps a point through a first, then through b.
#pragma once

#include <cairo.h>

#include <cmath>
#include <optional>
#include <span>

namespace qel {

struct Matrix {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

struct DrawPoint {
  double x = 0, y = 0;
};

inline bool is_finite(DrawPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An axis-aligned box: left <= right and top <= bottom once ordered.
struct DrawBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// The box of two corners given in any order.
inline DrawBox box_of_corners(DrawPoint a, DrawPoint b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
}

inline cairo_matrix_t to_cairo(const Matrix& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }
// The dialect's six numbers m11 m12 m21 m22 dx dy.
inline Matrix matrix_from_values(std::span<const double, 6> v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

// The point mapped through the matrix.
inline DrawPoint matrix_apply(const Matrix& m, DrawPoint p) {
  return {m.xx * p.x + m.xy * p.y + m.x0, m.yx * p.x + m.yy * p.y + m.y0};
}

// Maps through `first`, then through `then`.
Matrix matrix_then(const Matrix& first, const Matrix& then);

Matrix matrix_translate(double x, double y);
// Scaling by (sx, sy) about the centre, which stays in place.
Matrix matrix_scale(double sx, double sy, DrawPoint centre);
// Rotation by the angle in degrees, clockwise on a y-down screen, about the centre.
Matrix matrix_rotate(double degrees, DrawPoint centre);
// Skew by the angles in degrees: x moves by tan(ax) y, y by tan(ay) x, about the centre.
Matrix matrix_skew(double ax_degrees, double ay_degrees, DrawPoint centre);

// The inverse, or none for a matrix that is not usable (below).
std::optional<Matrix> matrix_invert(const Matrix& m);

// Whether the matrix can be handed to cairo: every number finite, invertible, and neither it nor
// its inverse holding a number past 10^12 (a skew of 90 degrees, a scale by 0), where device
// coordinates leave what a drawing library can represent.
bool matrix_usable(const Matrix& m);

// 4x4 matrices, row-major, for perspective drawing.
struct Matrix4 {
  double m[16];
};
Matrix4 matrix4_identity();
// The plain product a x b.
Matrix4 matrix4_multiply(const Matrix4& a, const Matrix4& b);
// The inverse; none for a matrix without one.
std::optional<Matrix4> matrix4_invert(const Matrix4& m);
// The point [x y 0 1] times the matrix, divided by its w; none when w is not above 0 (the point
// maps behind the plane, or to infinity).
std::optional<DrawPoint> matrix4_project(const Matrix4& m, DrawPoint p);

}  // namespace qel
