// pen-spec.cpp: the arguments of `pen` and `fill-pen`: off, a gradient of either form, a pattern
// drawn by a block, an image's pixels, or a colour.
#include <vector>

#include "gui/draw/draw-commands.h"
#include "gui/draw/draw-walk.h"
#include "gui/draw/gradients.h"
#include "gui/draw/image-brushes.h"
#include "gui/draw/paints.h"

namespace qel {

namespace {

constexpr std::pair<DrawWord, cairo_extend_t> kSpreads[] = {
    {DrawWord::pad, CAIRO_EXTEND_PAD}, {DrawWord::repeat, CAIRO_EXTEND_REPEAT}, {DrawWord::reflect, CAIRO_EXTEND_REFLECT}};
constexpr std::pair<DrawWord, TileMode> kTileModes[] = {{DrawWord::tile, TileMode::tile},
                                                        {DrawWord::flip_x, TileMode::flip_x},
                                                        {DrawWord::flip_y, TileMode::flip_y},
                                                        {DrawWord::flip_xy, TileMode::flip_xy},
                                                        {DrawWord::clamp, TileMode::clamp}};

void set_paint(DrawContext& context, bool fill, Paint paint) {
  if (fill)
    set_fill_paint(context, std::move(paint));
  else
    set_pen_paint(context, std::move(paint));
}

// Colour stops, each a colour and an optional float! offset, as long as colours follow; two at
// least, else draw-invalid where the colours end.
int64_t read_stops(DrawWalk& walk, int64_t at, std::vector<GradientStop>& stops) {
  while (std::optional<PackedColour> colour = walk.colour_at(at)) {
    GradientStop stop{*colour, std::nullopt};
    if (walk.type_at(++at, Type::float_)) stop.offset = walk.number(at++);
    stops.push_back(stop);
  }
  if (stops.size() < 2) walk.fail(at);
  return at;
}

// The classic form: offset point, start and stop integers, then up to three numbers (angle,
// scale x, scale y), then the stops.
int64_t classic_gradient(DrawWalk& walk, int64_t at, GradientShape shape, bool fill) {
  ClassicGradientSpec spec;
  spec.shape = shape;
  spec.offset = walk.point(at);
  spec.start = walk.integer(at + 1);
  spec.stop = walk.integer(at + 2);
  at += 3;
  double* optional[] = {&spec.angle, &spec.scale_x, &spec.scale_y};
  for (double* value : optional)
    if (walk.number_at(at)) *value = walk.number(at++);
  at = read_stops(walk, at, spec.stops);
  set_paint(walk.context(), fill, make_classic_gradient(spec));
  return at;
}

// The current form: the stops, then the geometry of the shape when a point follows (else the
// gradient is fitted to each shape), then a spread word.
int64_t gradient(DrawWalk& walk, int64_t at, GradientShape shape, bool fill) {
  if (walk.point_at(at)) return classic_gradient(walk, at, shape, fill);
  GradientSpec spec;
  spec.shape = shape;
  at = read_stops(walk, at, spec.stops);
  if (walk.point_at(at)) {
    spec.fixed = true;
    spec.first = walk.point(at++);
    if (shape == GradientShape::radial) {
      spec.radius = walk.number(at++);
      if (walk.point_at(at)) spec.focal = walk.point(at++);
    } else {
      spec.second = walk.point(at++);
      // A diamond's focal point is taken and has no effect: its colour depends on the distance
      // from its centre alone.
      if (shape == GradientShape::diamond && walk.point_at(at)) ++at;
    }
  }
  if (const std::optional<cairo_extend_t> spread = word_meaning<cairo_extend_t>(walk.word_at(at), kSpreads)) {
    spec.spread = *spread;
    ++at;
  }
  set_paint(walk.context(), fill, make_gradient(spec));
  return at;
}

// [start [end]] [tile mode]: the part of the pixels and how it repeats.
int64_t image_brush_spec(DrawWalk& walk, int64_t at, ImageBrushSpec& spec) {
  if (walk.point_at(at)) {
    spec.start = walk.point(at++);
    if (walk.point_at(at)) spec.end = walk.point(at++);
  }
  const std::optional<TileMode> tile = word_meaning<TileMode>(walk.word_at(at), kTileModes);
  if (!tile) return at;
  spec.tile = *tile;
  return at + 1;
}

// pattern size [start [end]] [tile mode] block: the block drawn on a surface of the size.
int64_t pattern_brush(DrawWalk& walk, int64_t keyword, bool fill) {
  const DrawPoint size = walk.point(keyword + 1);
  ImageBrushSpec spec;
  const int64_t at = image_brush_spec(walk, keyword + 2, spec);
  if (!walk.type_at(at, Type::block)) walk.fail(at);
  const Cell block = walk.cell(at);
  DrawContext& context = walk.context();
  std::optional<Paint> paint = make_pattern_paint(context, size, spec, [&] { interpret_draw_block(context, block); });
  if (!paint) walk.fail(keyword, error_id("internal", "no-memory"));
  set_paint(context, fill, std::move(*paint));
  return at + 1;
}

// bitmap word [start [end]] [tile mode]: the image a word holds (an image written in the block
// is refused).
int64_t bitmap_brush(DrawWalk& walk, int64_t keyword, bool fill) {
  const Cell* image = walk.word_value(keyword + 1);
  if (image == nullptr || cell_type(*image) != Type::image) walk.fail(keyword + 1);
  const NodeId record = image->w2;
  ImageBrushSpec spec;
  const int64_t at = image_brush_spec(walk, keyword + 2, spec);
  std::optional<Paint> paint = make_bitmap_paint(walk.context(), record, spec);
  if (!paint) walk.fail(keyword + 1, error_id("internal", "no-memory"));
  set_paint(walk.context(), fill, std::move(*paint));
  return at;
}

}  // namespace

int64_t interpret_pen_spec(DrawWalk& walk, int64_t keyword, bool fill) {
  const int64_t at = keyword + 1;
  DrawContext& context = walk.context();
  switch (walk.word_at(at)) {
    case DrawWord::off:
      fill ? set_fill_colour(context, std::nullopt) : set_pen_colour(context, std::nullopt);
      return at + 1;
    case DrawWord::linear:
      return gradient(walk, at + 1, GradientShape::linear, fill);
    case DrawWord::radial:
      return gradient(walk, at + 1, GradientShape::radial, fill);
    case DrawWord::diamond:
      return gradient(walk, at + 1, GradientShape::diamond, fill);
    case DrawWord::pattern:
      return pattern_brush(walk, at, fill);
    case DrawWord::bitmap:
      return bitmap_brush(walk, at, fill);
    default:
      break;
  }
  const PackedColour colour = walk.colour(at);
  fill ? set_fill_colour(context, colour) : set_pen_colour(context, colour);
  return at + 1;
}

}  // namespace qel
