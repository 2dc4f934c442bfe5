// image-pixels.h: an image's pixels lent to the module for one call: its premultiplied array (as
// cairo's ARGB32 rows), the image locked meanwhile. The call must not reach the evaluator.
#pragma once

#include <functional>

#include "gui/backend-gtk/gtk-module.h"
#include "runtime/cell.h"

namespace qel {

// Whether the value is an image! with pixels.
bool has_pixels(const Cell& image);

// Calls `use` with the image's pixels (has_pixels must hold).
void with_image_pixels(const Cell& image, const std::function<void(const ImagePixels&)>& use);

}  // namespace qel
