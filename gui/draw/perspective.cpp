// perspective.cpp: the perspective transform of a rectangle onto a quadrilateral, and the
// resampler that draws with it.
#include "gui/draw/perspective.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gui/draw/cairo-refs.h"

namespace qel {

namespace {

// The unit square's corners (0,0), (1,0), (1,1), (0,1) onto the quadrilateral's, as the rows of a
// 4x4 matrix on [s t 0 1]: x = (a s + b t + c) / w, y = (d s + e t + f) / w, w = g s + h t + 1.
std::optional<Matrix4> square_to_quad(const std::array<DrawPoint, 4>& q) {
  const double sx = q[0].x - q[1].x + q[2].x - q[3].x, sy = q[0].y - q[1].y + q[2].y - q[3].y;
  double g = 0, h = 0;
  if (sx != 0 || sy != 0) {
    const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x, dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den == 0) return std::nullopt;
    g = (sx * dy2 - dx2 * sy) / den;
    h = (dx1 * sy - sx * dy1) / den;
  }
  const double a = q[1].x - q[0].x + g * q[1].x, b = q[3].x - q[0].x + h * q[3].x;
  const double d = q[1].y - q[0].y + g * q[1].y, e = q[3].y - q[0].y + h * q[3].y;
  return Matrix4{{a, d, 0, g, b, e, 0, h, 0, 0, 1, 0, q[0].x, q[0].y, 0, 1}};
}

// The premultiplied pixel at (u, v) in source pixels, blended from the four nearest pixel
// centres, the edges repeated outward.
uint32_t sample_bilinear(const uint8_t* pixels, int width, int height, int stride, double u, double v) {
  const double x = std::clamp(u - 0.5, 0.0, double(width - 1)), y = std::clamp(v - 0.5, 0.0, double(height - 1));
  const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  const double fx = x - x0, fy = y - y0;
  auto word = [&](int px, int py) {
    uint32_t w;
    std::memcpy(&w, pixels + std::ptrdiff_t(py) * stride + std::ptrdiff_t(px) * 4, 4);
    return w;
  };
  const uint32_t p00 = word(x0, y0), p10 = word(x1, y0), p01 = word(x0, y1), p11 = word(x1, y1);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto c = [&](uint32_t p) { return double(p >> shift & 0xFF); };
    const double top = c(p00) + (c(p10) - c(p00)) * fx, bottom = c(p01) + (c(p11) - c(p01)) * fx;
    out |= uint32_t(std::lround(top + (bottom - top) * fy)) << shift;
  }
  return out;
}

// The device pixels worth drawing: the quadrilateral's bounds cut to the target's pixels.
bool device_bounds(const DrawContext& context, const std::array<DrawPoint, 4>& device, int& left, int& top, int& right, int& bottom) {
  cairo_surface_t* target = libcairo.cairo_get_target(context.cr);
  double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  for (const DrawPoint& p : device) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  left = int(std::max(std::floor(l), 0.0));
  top = int(std::max(std::floor(t), 0.0));
  right = int(std::min(std::ceil(r), double(libcairo.cairo_image_surface_get_width(target))));
  bottom = int(std::min(std::ceil(b), double(libcairo.cairo_image_surface_get_height(target))));
  return right > left && bottom > top;
}

}  // namespace

std::optional<Matrix4> perspective_matrix(double width, double height, const std::array<DrawPoint, 4>& corners) {
  const std::optional<Matrix4> square = square_to_quad(corners);
  if (!square || !(width > 0 && height > 0)) return std::nullopt;
  Matrix4 to_square = matrix4_identity();
  to_square.m[0] = 1 / width;
  to_square.m[5] = 1 / height;
  return matrix4_multiply(to_square, *square);
}

void draw_in_perspective(DrawContext& context, cairo_surface_t* source, const std::array<DrawPoint, 4>& corners, bool affine) {
  if (!context.state.matrix_usable) return;
  std::array<DrawPoint, 4> device;
  for (size_t k = 0; k < 4; ++k) {
    device[k] = matrix_apply(context.state.matrix, corners[k]);
    if (!is_finite(device[k])) return;
  }
  std::array<DrawPoint, 4> mapped = device;
  if (affine) mapped[3] = {device[0].x + device[2].x - device[1].x, device[0].y + device[2].y - device[1].y};
  const int width = libcairo.cairo_image_surface_get_width(source), height = libcairo.cairo_image_surface_get_height(source);
  const std::optional<Matrix4> forward = perspective_matrix(width, height, mapped);
  const std::optional<Matrix4> inverse = forward ? matrix4_invert(*forward) : std::nullopt;
  int left, top, right, bottom;
  if (!inverse || !device_bounds(context, device, left, top, right, bottom)) return;
  SurfaceRef picture = checked_surface(libcairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top));
  if (!picture) return;
  // Every pixel of the bounds, mapped back and sampled; what maps behind the plane stays clear.
  libcairo.cairo_surface_flush(source);
  const uint8_t* from = libcairo.cairo_image_surface_get_data(source);
  const int from_stride = libcairo.cairo_image_surface_get_stride(source);
  uint8_t* into = libcairo.cairo_image_surface_get_data(picture.get());
  const int into_stride = libcairo.cairo_image_surface_get_stride(picture.get());
  for (int y = top; y < bottom; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(into + std::ptrdiff_t(y - top) * into_stride);
    for (int x = left; x < right; ++x) {
      const std::optional<DrawPoint> at = matrix4_project(*inverse, {x + 0.5, y + 0.5});
      row[x - left] = at ? sample_bilinear(from, width, height, from_stride, at->x, at->y) : 0;
    }
  }
  libcairo.cairo_surface_mark_dirty(picture.get());
  // Composited in device space, clipped to the quadrilateral (anti-aliased at its edges).
  cairo_t* cr = context.cr;
  libcairo.cairo_save(cr);
  const cairo_matrix_t identity = to_cairo(Matrix{});
  libcairo.cairo_set_matrix(cr, &identity);
  libcairo.cairo_new_path(cr);
  for (const DrawPoint& p : device) libcairo.cairo_line_to(cr, p.x, p.y);
  libcairo.cairo_close_path(cr);
  libcairo.cairo_clip(cr);
  cairo_pattern_t* pattern = libcairo.cairo_pattern_create_for_surface(picture.get());
  const cairo_matrix_t place = to_cairo(matrix_translate(-left, -top));
  libcairo.cairo_pattern_set_matrix(pattern, &place);
  libcairo.cairo_set_source(cr, pattern);
  libcairo.cairo_paint(cr);
  libcairo.cairo_pattern_destroy(pattern);
  libcairo.cairo_restore(cr);
}

}  // namespace qel
