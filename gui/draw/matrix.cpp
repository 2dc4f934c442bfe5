// matrix.cpp: composing, building and inverting the draw dialect's matrices.
#include "gui/draw/matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace qel {

namespace {

// Matrices with an entry, or an inverse entry, larger than this in size are not usable; this is
// the 10^12 named in matrix_usable's description.
constexpr double kLargestEntry = 1e12;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The operation performed about a centre: move the centre to the origin, operate, move back.
Matrix about(const Matrix& operation, DrawPoint centre) {
  // With the centre at the origin there is nothing to move, so the operation comes back unchanged.
  if (centre.x == 0 && centre.y == 0) return operation;
  return matrix_then(matrix_then(matrix_translate(-centre.x, -centre.y), operation), matrix_translate(centre.x, centre.y));
}

// Answers false on any NaN or infinity, or on any entry larger in size than kLargestEntry.
bool entries_tame(const Matrix& m) {
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
    if (!std::isfinite(v) || std::fabs(v) > kLargestEntry) return false;
  return true;
}

// The inverse whatever its entries; none when the determinant is 0 or not finite.
std::optional<Matrix> raw_inverse(const Matrix& m) {
  // Only the linear part decides whether an inverse exists; the translation never does.
  const double det = m.xx * m.yy - m.yx * m.xy;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  // The 2x2 part's inverse is its adjugate over det. The translation is then minus that inverse
  // applied to (x0, y0): for translate(3, 4), det is 1 and the inverse is {1, 0, 0, 1, -3, -4}.
  Matrix inverse{m.yy / det, -m.yx / det, -m.xy / det, m.xx / det, 0, 0};
  inverse.x0 = -(inverse.xx * m.x0 + inverse.xy * m.y0);
  inverse.y0 = -(inverse.yx * m.x0 + inverse.yy * m.y0);
  return inverse;
}

}  // namespace

Matrix matrix_then(const Matrix& a, const Matrix& b) {
  // Composing this way sends a point through a first. For example, translate(1, 0) then scale(2,
  // 2) sends (0, 0) to (2, 0).
  return {a.xx * b.xx + a.yx * b.xy, a.xx * b.yx + a.yx * b.yy,        a.xy * b.xx + a.yy * b.xy,
          a.xy * b.yx + a.yy * b.yy, a.x0 * b.xx + a.y0 * b.xy + b.x0, a.x0 * b.yx + a.y0 * b.yy + b.y0};
}

Matrix matrix_translate(double x, double y) { return {1, 0, 0, 1, x, y}; }

Matrix matrix_scale(double sx, double sy, DrawPoint centre) { return about({sx, 0, 0, sy, 0, 0}, centre); }

Matrix matrix_rotate(double degrees, DrawPoint centre) {
  const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  // At 90 degrees, c is 0 and s is 1, so (1, 0) maps to (0, 1), which is downward on a y-down
  // screen.
  return about({c, s, -s, c, 0, 0}, centre);
}

Matrix matrix_skew(double ax_degrees, double ay_degrees, DrawPoint centre) {
  // At 90 degrees, tan gives an enormous entry, which matrix_usable then refuses.
  return about({1, std::tan(radians(ay_degrees)), std::tan(radians(ax_degrees)), 1, 0, 0}, centre);
}

std::optional<Matrix> matrix_invert(const Matrix& m) {
  // Checked first so that both the matrix and its inverse keep tame entries.
  if (!matrix_usable(m)) return std::nullopt;
  return raw_inverse(m);
}

bool matrix_usable(const Matrix& m) {
  if (!entries_tame(m)) return false;
  const std::optional<Matrix> inverse = raw_inverse(m);
  // A nearly singular matrix can have tame entries while its inverse does not, so both are
  // checked.
  return inverse && entries_tame(*inverse);
}

Matrix4 matrix4_identity() {
  Matrix4 out{};
  // Indices 0, 5, 10 and 15 form the diagonal of a row-major 4x4 matrix.
  for (int i = 0; i < 4; ++i) out.m[i * 5] = 1;
  return out;
}

Matrix4 matrix4_multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 out{};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      for (int k = 0; k < 4; ++k) out.m[row * 4 + col] += a.m[row * 4 + k] * b.m[k * 4 + col];
  return out;
}

std::optional<Matrix4> matrix4_invert(const Matrix4& m) {
  // Gauss-Jordan elimination with partial pivoting on [m | identity].
  double a[4][8];
  double largest = 0;
  for (const double value : m.m) largest = std::max(largest, std::fabs(value));
  // The threshold is relative to the largest entry. An all-zero matrix gets a threshold of 0 and
  // is refused at the first pivot.
  const double smallest_pivot = largest * 1e-12;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      a[row][col] = m.m[row * 4 + col];
      a[row][col + 4] = row == col ? 1 : 0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    // The negated test also refuses a NaN pivot.
    if (!(std::fabs(a[pivot][col]) > smallest_pivot)) return std::nullopt;
    std::swap(a[pivot], a[col]);
    const double scale = a[col][col];
    // The whole augmented row is divided, identity half included, so the pivot becomes 1.
    for (double& value : a[col]) value /= scale;
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      const double factor = a[row][col];
      // Every other row is cleared, above and below the pivot, so the left half ends as the
      // identity and the right half holds the inverse.
      for (int k = 0; k < 8; ++k) a[row][k] -= factor * a[col][k];
    }
  }
  Matrix4 inverse;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) inverse.m[row * 4 + col] = a[row][col + 4];
  return inverse;
}

std::optional<DrawPoint> matrix4_project(const Matrix4& m, DrawPoint p) {
  // For the row vector [x y 0 1], the z row (entries 8 to 11) drops out and the last row adds the
  // translation.
  const double x = p.x * m.m[0] + p.y * m.m[4] + m.m[12];
  const double y = p.x * m.m[1] + p.y * m.m[5] + m.m[13];
  const double w = p.x * m.m[3] + p.y * m.m[7] + m.m[15];
  // The negated test also refuses a NaN w.
  if (!(w > 1e-12)) return std::nullopt;
  return DrawPoint{x / w, y / w};
}

}  // namespace qel
