// gradients.h: gradient paints: their stops, linear and radial gradients on cairo's gradient
// patterns, and diamond gradients drawn as a mesh made for each shape.
#pragma once

#include <optional>
#include <vector>

#include "gui/draw/draw-context.h"

namespace qel {

// A colour stop as the block gives it: the offset is optional.
struct GradientStop {
  PackedColour colour;
  std::optional<double> offset;
};

// A gradient of the current form: without geometry it is fitted to each shape.
struct GradientSpec {
  GradientShape shape = GradientShape::linear;
  std::vector<GradientStop> stops;  // two at least
  bool fixed = false;               // the geometry below is given
  DrawPoint first, second;          // linear: start, end; radial: centre; diamond: upper, lower
  double radius = 0;                // radial
  std::optional<DrawPoint> focal;   // radial
  cairo_extend_t spread = CAIRO_EXTEND_PAD;  // pad, repeat or reflect
};

// A gradient of the classic form: an offset point, the start and stop distances from it, an
// angle and two scale factors; its stops spread as pad.
struct ClassicGradientSpec {
  GradientShape shape = GradientShape::linear;
  std::vector<GradientStop> stops;
  DrawPoint offset;
  double start = 0, stop = 0;
  double angle = 0, scale_x = 1, scale_y = 1;
};

Paint make_gradient(const GradientSpec& spec);
Paint make_classic_gradient(const ClassicGradientSpec& spec);

// Makes a diamond gradient cairo's source: the colour at a point is its distance from the box's
// centre, |dx| / (width / 2) + |dy| / (height / 2), through the stops; `box` is in the paint's
// own space and `paint_to_drawing` maps that space onto the drawing. Answers false when it
// paints nothing.
bool use_diamond_gradient(DrawContext& context, const Paint& paint, const Matrix& paint_to_drawing, const DrawBox& box);

}  // namespace qel
