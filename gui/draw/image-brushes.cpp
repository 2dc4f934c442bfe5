// image-brushes.cpp: bitmap and pattern paints as repeating surface patterns.
#include "gui/draw/image-brushes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datatypes/series/image-store.h"
#include "gui/draw/cairo-refs.h"
#include "gui/draw/line-style.h"
#include "gui/draw/state-stack.h"

namespace qel {

namespace {

// A pixel rectangle.
struct PixelRect {
  int64_t left, top, right, bottom;
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
};

int64_t clamped_pixel(double coordinate, int64_t size) {
  return std::isnan(coordinate) ? 0 : static_cast<int64_t>(std::clamp(std::round(coordinate), 0.0, double(size)));
}

// The start defaults to 0x0 and the end to the image's full size, and each axis is clamped on its
// own. A start past its end, such as x 10 to 5, leaves a width of -5, which image_paint treats as
// empty.
PixelRect source_rect(const ImageBrushSpec& spec, int64_t width, int64_t height) {
  const DrawPoint start = spec.start.value_or(DrawPoint{});
  const DrawPoint end = spec.end.value_or(DrawPoint{double(width), double(height)});
  return {clamped_pixel(start.x, width), clamped_pixel(start.y, height), clamped_pixel(end.x, width),
          clamped_pixel(end.y, height)};
}

// The tile: the source rectangle, with its mirror image beside it (flip-x), under it (flip-y) or
// both, since a cairo pattern repeats both ways alike.
SurfaceRef mirrored_tile(cairo_surface_t* source, const PixelRect& rect, int across, int down) {
  SurfaceRef tile =
      checked_surface(libcairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(rect.width() * across), int(rect.height() * down)));
  // A surface cairo could not make comes back empty, and image_paint then answers none.
  if (!tile) return tile;
  // Flushes before reading the raw data, so that any drawing still pending on the source is in
  // memory.
  libcairo.cairo_surface_flush(source);
  const uint8_t* from = libcairo.cairo_image_surface_get_data(source);
  const int64_t from_stride = libcairo.cairo_image_surface_get_stride(source);
  uint8_t* into = libcairo.cairo_image_surface_get_data(tile.get());
  const int64_t into_stride = libcairo.cairo_image_surface_get_stride(tile.get());
  const int64_t w = rect.width(), h = rect.height();
  for (int64_t y = 0; y < h * down; ++y) {
    // Rows past h read backwards from the bottom, so with h = 3 the rows read are 0, 1, 2, 2, 1,
    // 0, the mirror image sitting under the original.
    const int64_t source_y = rect.top + (y < h ? y : 2 * h - 1 - y);
    const uint32_t* row = reinterpret_cast<const uint32_t*>(from + source_y * from_stride) + rect.left;
    uint32_t* out = reinterpret_cast<uint32_t*>(into + y * into_stride);
    // Columns are mirrored the same way as rows: past w they read back from the right edge.
    for (int64_t x = 0; x < w * across; ++x) out[x] = row[x < w ? x : 2 * w - 1 - x];
  }
  // Tells cairo its pixels were written directly rather than through cairo calls.
  libcairo.cairo_surface_mark_dirty(tile.get());
  return tile;
}

// The paint of a surface's pixels. `shared` marks a surface that may change while the paint
// lives (the image being drawn on): the tile is then a copy.
std::optional<Paint> image_paint(cairo_surface_t* surface, int64_t width, int64_t height, const ImageBrushSpec& spec,
                                 bool shared) {
  Paint paint(PaintKind::image);
  const PixelRect rect = source_rect(spec, width, height);
  // An empty source rectangle gives an image paint with no pattern.
  if (rect.width() <= 0 || rect.height() <= 0) return paint;
  const int across = spec.tile == TileMode::flip_x || spec.tile == TileMode::flip_xy ? 2 : 1;
  const int down = spec.tile == TileMode::flip_y || spec.tile == TileMode::flip_xy ? 2 : 1;
  const bool whole = rect.left == 0 && rect.top == 0 && rect.width() == width && rect.height() == height;
  SurfaceRef copy;
  // A copy is needed when the pixels may change under the paint, when the rectangle is only part
  // of the surface (a repeat would otherwise tile the whole surface), or when the tile is
  // mirrored.
  if (shared || !whole || across * down > 1) {
    copy = mirrored_tile(surface, rect, across, down);
    if (!copy) return std::nullopt;
    surface = copy.get();
  }
  cairo_pattern_t* pattern = libcairo.cairo_pattern_create_for_surface(surface);
  // clamp pads out with the edge pixels; every other mode repeats the tile, and for the flip modes
  // that tile already holds the mirror images.
  libcairo.cairo_pattern_set_extend(pattern, spec.tile == TileMode::clamp ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
  libcairo.cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  paint.pattern = PatternRef(pattern);
  return paint;
}

}  // namespace

std::optional<Paint> make_bitmap_paint(const DrawContext& context, NodeId record, const ImageBrushSpec& spec) {
  // An image without pixels gives a default paint rather than none.
  if (record == 0) return Paint{};
  const ImageView view = image_premultiplied_view(record);
  SurfaceRef pixels = surface_over(view.data, view.width, view.height, view.stride);
  if (!pixels) return std::nullopt;
  // The image being drawn on is passed as shared, so its pixels are copied.
  return image_paint(pixels.get(), view.width, view.height, spec, record == context.target_image);
}

std::optional<Paint> make_pattern_paint(DrawContext& context, DrawPoint size, const ImageBrushSpec& spec,
                                        const std::function<void()>& draw) {
  const double width = std::round(size.x), height = std::round(size.y);
  // Each size is rounded first; one under 1, or NaN, fails the test and gives an image paint with
  // no pattern.
  if (!(width >= 1 && height >= 1)) return Paint(PaintKind::image);
  SurfaceRef surface =
      checked_surface(libcairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::min(width, 1e9)), int(std::min(height, 1e9))));
  if (!surface) return std::nullopt;
  {
    ContextRef cr(libcairo.cairo_create(surface.get()));
    // The swap and the state push last only to the end of this block, so the caller's cairo
    // context and draw state are back before the surface is read. The identity matrix makes one
    // unit of the drawing one pixel of the tile.
    CairoSwap swap(context, cr.get());
    DrawStatePush saved(context);
    context.state.matrix = Matrix{};
    context.state.matrix_usable = true;
    prepare_cairo_context(context);
    draw();
  }
  libcairo.cairo_surface_flush(surface.get());
  // The surface belongs to this paint alone, so it is not marked shared.
  return image_paint(surface.get(), int64_t(width), int64_t(height), spec, false);
}

}  // namespace qel
