// paints.h: the pen and the fill: solid colours, gradient and image paints put in their place,
// and a paint made cairo's source for one shape.
#pragma once

#include <optional>

#include "gui/draw/draw-context.h"

namespace qel {

// The pen in a solid colour, or off (none). Unless a font locked it, the text colour follows the
// pen; while the line width is 0 the pen stays hidden.
void set_pen_colour(DrawContext& context, std::optional<PackedColour> colour);
// The fill in a solid colour, or off (none).
void set_fill_colour(DrawContext& context, std::optional<PackedColour> colour);
// A gradient or image paint in place of the pen or the fill.
void set_pen_paint(DrawContext& context, Paint paint);
void set_fill_paint(DrawContext& context, Paint paint);

// Makes the paint cairo's source for a shape whose box (in the drawing's space) is given:
// fitted gradients span the box, images and fitted gradients start at its top-left corner.
// Answers false when the paint paints nothing there.
bool use_paint(DrawContext& context, const Paint& paint, const DrawBox& shape);

}  // namespace qel
