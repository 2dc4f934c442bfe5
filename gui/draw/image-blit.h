// image-blit.h: the `image` command: an image's pixels drawn at a point, into a rectangle, or
// onto a quadrilateral in perspective.
#pragma once

#include <optional>
#include <span>

#include "gui/draw/draw-context.h"
#include "runtime/cell.h"

namespace qel {

// The part of the image `crop` takes: from the offset, of the size (in either direction).
struct ImageCrop {
  DrawPoint offset, size;
};

// Draws the image (its record; 0, an image without pixels, draws nothing) by the points (cells
// holding points, none to four): none, at 0x0 in its own size; one, at the point in its own size;
// two, stretched into the rectangle between them; three or four, onto the quadrilateral of the
// image's top-left, top-right, bottom-right and bottom-left corners (three: the first point
// closes it). A crop reaching left of or above the image moves the picture right or down by as
// much as it reaches, so what is drawn stays where it would stand; one wholly left of or above
// the image draws nothing. The image drawn on reads the pixels it had before this command.
// Answers false when cairo cannot take the image's pixels.
bool blit_image(DrawContext& context, NodeId record, std::span<const Cell> points, const std::optional<ImageCrop>& crop);

}  // namespace qel
