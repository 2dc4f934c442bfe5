// shadows.cpp: shadows drawn off-screen as alpha masks, blurred and painted in their colour.
#include "gui/draw/shadows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "gui/draw/box-blur.h"
#include "gui/draw/cairo-refs.h"
#include "gui/draw/line-style.h"
#include "gui/draw/state-stack.h"

namespace qel {

namespace {

// A blur wider than this many pixels is made at a smaller scale and stretched back: a wide
// Gaussian has no detail a coarser mask loses, and the mask stays small.
constexpr double kFinestSigma = 4;

// Where an output pixel samples the mask: its two nearest source pixels along an axis and the
// weight of the second (of 256), the edges repeated.
struct Tap {
  int first, second, weight;
};
Tap tap(int k, double scale, int limit) {
  const double at = std::clamp((k + 0.5) / scale - 0.5, 0.0, double(limit - 1));
  const int first = int(at);
  return {first, std::min(first + 1, limit - 1), int(std::lround((at - first) * 256))};
}

// The mask stretched by the scale into a new one of the size, bilinearly between the centres of
// its pixels: each of its rows across first, then each output row between two of those. None
// when cairo cannot make it.
SurfaceRef stretched(cairo_surface_t* mask, double scale, int width, int height) {
  SurfaceRef into = checked_surface(libcairo.cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  if (!into) return into;
  const uint8_t* from = libcairo.cairo_image_surface_get_data(mask);
  const int from_stride = libcairo.cairo_image_surface_get_stride(mask);
  const int from_width = libcairo.cairo_image_surface_get_width(mask), from_height = libcairo.cairo_image_surface_get_height(mask);
  std::vector<Tap> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) columns[size_t(x)] = tap(x, scale, from_width);
  std::vector<uint16_t> across(size_t(from_height) * size_t(width));  // 8.8 fixed point
  for (int y = 0; y < from_height; ++y) {
    const uint8_t* row = from + std::ptrdiff_t(y) * from_stride;
    uint16_t* out = &across[size_t(y) * size_t(width)];
    for (int x = 0; x < width; ++x) {
      const Tap& c = columns[size_t(x)];
      out[x] = uint16_t(row[c.first] * (256 - c.weight) + row[c.second] * c.weight);
    }
  }
  uint8_t* to = libcairo.cairo_image_surface_get_data(into.get());
  const int to_stride = libcairo.cairo_image_surface_get_stride(into.get());
  for (int y = 0; y < height; ++y) {
    const Tap row = tap(y, scale, from_height);
    const uint16_t* upper = &across[size_t(row.first) * size_t(width)];
    const uint16_t* lower = &across[size_t(row.second) * size_t(width)];
    uint8_t* out = to + std::ptrdiff_t(y) * to_stride;
    for (int x = 0; x < width; ++x)
      out[x] = uint8_t((uint32_t(upper[x]) * uint32_t(256 - row.weight) + uint32_t(lower[x]) * uint32_t(row.weight) + (1u << 15)) >> 16);
  }
  libcairo.cairo_surface_mark_dirty(into.get());
  return into;
}

// Device pixels, left and top included.
struct PixelBox {
  double left, top, right, bottom;
};

// The shadow's figure: its box grown by the spread on each side and moved by the offset. A box
// without width or height is only moved; a spread that shrinks it away leaves none.
std::optional<Matrix> shadow_placement(const DrawBox& box, const Shadow& shadow) {
  auto grow = [&](double extent, double start, double& scale, double& shift) {
    scale = extent > 0 ? (2 * shadow.spread + extent) / extent : 1;
    shift = extent > 0 ? start - shadow.spread - start * scale : 0;
    return scale > 0;
  };
  double sx, sy, dx, dy;
  if (!grow(box.width(), box.left, sx, dx) || !grow(box.height(), box.top, sy, dy)) return std::nullopt;
  return matrix_then(matrix_scale(sx, sy, {}), matrix_translate(dx + shadow.offset.x, dy + shadow.offset.y));
}

// The device box the figure covers under the matrix, stroke included (its path is built on the
// target and dropped).
PixelBox device_box(DrawContext& context, const Figure& figure, const Matrix& drawing) {
  const Matrix saved = context.state.matrix;
  context.state.matrix = drawing;
  const cairo_matrix_t cairo_drawing = to_cairo(drawing), cairo_saved = to_cairo(saved);
  libcairo.cairo_set_matrix(context.cr, &cairo_drawing);
  trace_figure(context, figure);
  DrawBox user;
  if (context.state.pen.kind != PaintKind::off && context.state.line.width > 0)
    libcairo.cairo_stroke_extents(context.cr, &user.left, &user.top, &user.right, &user.bottom);
  else
    libcairo.cairo_path_extents(context.cr, &user.left, &user.top, &user.right, &user.bottom);
  libcairo.cairo_new_path(context.cr);
  libcairo.cairo_set_matrix(context.cr, &cairo_saved);
  context.state.matrix = saved;
  PixelBox pixels{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const DrawPoint corner : {DrawPoint{user.left, user.top}, DrawPoint{user.right, user.top},
                                 DrawPoint{user.left, user.bottom}, DrawPoint{user.right, user.bottom}}) {
    const DrawPoint p = matrix_apply(drawing, corner);
    pixels = {std::min(pixels.left, p.x), std::min(pixels.top, p.y), std::max(pixels.right, p.x), std::max(pixels.bottom, p.y)};
  }
  return pixels;
}

// The pixels the target surface holds.
PixelBox target_box(const DrawContext& context) {
  cairo_surface_t* target = libcairo.cairo_get_target(context.cr);
  return {0, 0, double(libcairo.cairo_image_surface_get_width(target)), double(libcairo.cairo_image_surface_get_height(target))};
}

void cast_shadow(DrawContext& context, const Figure& figure, const Shadow& shadow) {
  const std::optional<Matrix> placement = shadow_placement(figure.box, shadow);
  if (!placement) return;
  const Matrix drawing = matrix_then(*placement, context.state.matrix);
  if (!figure_usable(figure, drawing)) return;
  const double sigma = std::max(shadow.blur, 0.0) / 1.88;
  const double scale = sigma > kFinestSigma ? std::ceil(sigma / kFinestSigma) : 1;
  const double reach = box_blur_reach(sigma / scale) * scale + scale;
  // The figure's pixels and its blur, cut to what can reach the target.
  const PixelBox figure_pixels = device_box(context, figure, drawing);
  const PixelBox target = target_box(context);
  const double left = std::floor(std::max(figure_pixels.left, target.left) - reach);
  const double top = std::floor(std::max(figure_pixels.top, target.top) - reach);
  const double right = std::ceil(std::min(figure_pixels.right, target.right) + reach);
  const double bottom = std::ceil(std::min(figure_pixels.bottom, target.bottom) + reach);
  if (!(right > left && bottom > top)) return;
  const int width = int(std::ceil((right - left) / scale)), height = int(std::ceil((bottom - top) / scale));
  SurfaceRef mask = checked_surface(libcairo.cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  if (!mask) return;
  {
    ContextRef cr(libcairo.cairo_create(mask.get()));
    CairoSwap swap(context, cr.get());
    DrawStatePush saved(context);
    context.state.matrix = matrix_then(matrix_then(drawing, matrix_translate(-left, -top)), matrix_scale(1 / scale, 1 / scale, {}));
    context.state.matrix_usable = figure_usable(figure, context.state.matrix);
    if (!context.state.matrix_usable) return;
    prepare_cairo_context(context);
    paint_figure(context, figure);
  }
  libcairo.cairo_surface_flush(mask.get());
  box_blur_alpha(libcairo.cairo_image_surface_get_data(mask.get()), width, height,
                 libcairo.cairo_image_surface_get_stride(mask.get()), sigma / scale);
  libcairo.cairo_surface_mark_dirty(mask.get());
  // Stretched back when it was made smaller, and painted in device space.
  if (scale > 1) {
    mask = stretched(mask.get(), scale, int(right - left), int(bottom - top));
    if (!mask) return;
  }
  const Rgba colour = rgba_of(shadow.colour);
  const cairo_matrix_t identity = to_cairo(Matrix{}), restored = to_cairo(context.state.matrix);
  libcairo.cairo_set_matrix(context.cr, &identity);
  libcairo.cairo_set_source_rgba(context.cr, colour.r, colour.g, colour.b, colour.a);
  libcairo.cairo_mask_surface(context.cr, mask.get(), left, top);
  libcairo.cairo_set_matrix(context.cr, &restored);
}

}  // namespace

void add_shadow(DrawContext& context, const Shadow& shadow) { context.state.shadows.push_back(shadow); }

void shadows_off(DrawContext& context) { context.state.shadows.clear(); }

void draw_shadows(DrawContext& context, const Figure& figure) {
  // A copy: casting a shadow saves and restores the drawing state, shadows included, which
  // leaves the state's own list in new storage.
  const std::vector<Shadow> shadows = context.state.shadows;
  for (const Shadow& shadow : shadows) cast_shadow(context, figure, shadow);
}

}  // namespace qel
