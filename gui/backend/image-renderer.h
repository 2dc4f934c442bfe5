// image-renderer.h: the drawing of a block of draw commands onto an image, the one thing the
// draw-image routine asks of the drawing engine, which installs it when it starts.
#pragma once

#include "runtime/cell.h"

namespace qel {

// Draws the commands onto the image (of a size that is not empty).
using ImageRenderer = void (*)(const Cell& image, const Cell& commands);

void set_image_renderer(ImageRenderer renderer);
// The installed renderer; null until the drawing engine installed one.
ImageRenderer image_renderer();

}  // namespace qel
