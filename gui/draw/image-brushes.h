// image-brushes.h: paints of pixels: an image's (`bitmap`) and a drawing's (`pattern`), tiled,
// mirrored or clamped over the drawing.
#pragma once

#include <functional>
#include <optional>

#include "gui/draw/draw-context.h"

namespace qel {

enum class TileMode : uint8_t { tile, flip_x, flip_y, flip_xy, clamp };

// The part of the pixels taken (from `start`, default 0x0, to `end`, default the size, clipped
// to the pixels) and how it repeats.
struct ImageBrushSpec {
  std::optional<DrawPoint> start, end;
  TileMode tile = TileMode::tile;
};

// The paint of an image's pixels; an image without pixels (record 0) switches the paint off.
// None when cairo cannot make the surface.
std::optional<Paint> make_bitmap_paint(const DrawContext& context, NodeId record, const ImageBrushSpec& spec);

// The paint of what `draw` draws on a fresh surface of the size: the context draws there with
// the identity matrix and its state saved around it. None when cairo cannot make the surface.
std::optional<Paint> make_pattern_paint(DrawContext& context, DrawPoint size, const ImageBrushSpec& spec,
                                        const std::function<void()>& draw);

}  // namespace qel
