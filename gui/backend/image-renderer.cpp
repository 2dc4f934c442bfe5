// image-renderer.cpp: the installed image renderer.
#include "gui/backend/image-renderer.h"

namespace qel {

namespace {

ImageRenderer renderer = nullptr;

}  // namespace

void set_image_renderer(ImageRenderer installed) { renderer = installed; }
ImageRenderer image_renderer() { return renderer; }

}  // namespace qel
