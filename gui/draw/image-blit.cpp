// image-blit.cpp: the `image` command on cairo.
#include "gui/draw/image-blit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "datatypes/series/image-store.h"
#include "gui/draw/cairo-refs.h"
#include "gui/draw/draw-values.h"
#include "gui/draw/perspective.h"

namespace qel {

namespace {

// The part of the image drawn, in whole pixels, and how far the picture moves right and down
// for a crop that reaches left of or above the image.
struct SourcePart {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  DrawPoint shift;
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
};

// The crop's rectangle ordered and cut to the image; none when nothing of it is left.
std::optional<SourcePart> source_part(const ImageView& view, const std::optional<ImageCrop>& crop) {
  if (!crop) return SourcePart{0, 0, view.width, view.height, {}};
  const DrawBox box = box_of_corners(crop->offset, {crop->offset.x + crop->size.x, crop->offset.y + crop->size.y});
  if (!(box.right > 0 && box.bottom > 0) || !std::isfinite(box.left) || !std::isfinite(box.top)) return std::nullopt;
  SourcePart part;
  part.shift = {std::max(-box.left, 0.0), std::max(-box.top, 0.0)};
  part.left = std::llround(std::max(box.left, 0.0));
  part.top = std::llround(std::max(box.top, 0.0));
  part.right = std::llround(std::min(box.right, double(view.width)));
  part.bottom = std::llround(std::min(box.bottom, double(view.height)));
  if (part.width() <= 0 || part.height() <= 0) return std::nullopt;
  return part;
}

// The part's pixels as a cairo surface: over the image's own array when it is the whole image
// and not the one drawn on, else over a copy (a crop's edges must not blend with the pixels
// beside it, and the image drawn on changes under the command).
struct SourcePixels {
  std::vector<uint32_t> copy;
  SurfaceRef surface;
};

bool source_pixels(const ImageView& view, const SourcePart& part, bool own_target, SourcePixels& out) {
  const bool whole = part.left == 0 && part.top == 0 && part.width() == view.width && part.height() == view.height;
  if (whole && !own_target) {
    out.surface = surface_over(view.data, view.width, view.height, view.stride);
    return out.surface != nullptr;
  }
  out.copy.resize(size_t(part.width() * part.height()));
  const uint8_t* from = reinterpret_cast<const uint8_t*>(view.data);
  for (int64_t y = 0; y < part.height(); ++y)
    std::memcpy(&out.copy[size_t(y * part.width())], from + (part.top + y) * view.stride + part.left * 4, size_t(part.width() * 4));
  out.surface = surface_over(out.copy.data(), part.width(), part.height(), part.width() * 4);
  return out.surface != nullptr;
}

DrawPoint shifted(const Cell& point, DrawPoint shift) {
  const DrawPoint p = point_of(point);
  return {p.x + shift.x, p.y + shift.y};
}

// The pixels stretched into the rectangle from `from` to `to` (corners as given: a rectangle
// given right to left shows the picture mirrored), edges padded, filtered well.
void draw_in_rectangle(DrawContext& context, cairo_surface_t* surface, DrawPoint from, DrawPoint to, int64_t width, int64_t height) {
  const double dw = to.x - from.x, dh = to.y - from.y;
  if (!context.state.matrix_usable || !is_finite(from) || !is_finite(to) || dw == 0 || dh == 0) return;
  const Matrix user_to_source = matrix_then(matrix_translate(-from.x, -from.y), matrix_scale(width / dw, height / dh, {}));
  if (!matrix_usable(user_to_source)) return;
  cairo_t* cr = context.cr;
  cairo_pattern_t* pattern = libcairo.cairo_pattern_create_for_surface(surface);
  const cairo_matrix_t matrix = to_cairo(user_to_source);
  libcairo.cairo_pattern_set_matrix(pattern, &matrix);
  libcairo.cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  libcairo.cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  libcairo.cairo_set_source(cr, pattern);
  libcairo.cairo_new_path(cr);
  const DrawBox box = box_of_corners(from, to);
  libcairo.cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
  libcairo.cairo_fill(cr);
  libcairo.cairo_pattern_destroy(pattern);
}

}  // namespace

bool blit_image(DrawContext& context, NodeId record, std::span<const Cell> points, const std::optional<ImageCrop>& crop) {
  if (record == 0) return true;
  const ImageView view = image_premultiplied_view(record);
  const std::optional<SourcePart> part = source_part(view, crop);
  if (!part) return true;
  SourcePixels pixels;
  if (!source_pixels(view, *part, record == context.target_image, pixels)) return false;
  const int64_t width = part->width(), height = part->height();
  const DrawPoint shift = part->shift;
  switch (points.size()) {
    case 0:
    case 1: {
      const DrawPoint at = points.empty() ? shift : shifted(points[0], shift);
      draw_in_rectangle(context, pixels.surface.get(), at, {at.x + double(width), at.y + double(height)}, width, height);
      break;
    }
    case 2:
      draw_in_rectangle(context, pixels.surface.get(), shifted(points[0], shift), shifted(points[1], shift), width, height);
      break;
    default: {
      const std::array<DrawPoint, 4> corners{shifted(points[0], shift), shifted(points[1], shift), shifted(points[2], shift),
                                             shifted(points[points.size() == 4 ? 3 : 0], shift)};
      draw_in_perspective(context, pixels.surface.get(), corners, points.size() == 3);
    }
  }
  return true;
}

}  // namespace qel
