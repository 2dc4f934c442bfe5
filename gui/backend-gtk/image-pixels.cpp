// image-pixels.cpp: an image's pixels lent to the module (image-pixels.h).
#include "gui/backend-gtk/image-pixels.h"

#include "datatypes/series/image-store.h"
#include "datatypes/series/image.h"

namespace qel {

// True only for an image! cell with a nonzero w2 and a width and height both above zero, so an
// image of 0 by 10 pixels gives false and lends nothing.
bool has_pixels(const Cell& image) {
  return cell_type(image) == Type::image && image.w2 != 0 && image_width(image.w2) > 0 && image_height(image.w2) > 0;
}

void with_image_pixels(const Cell& image, const std::function<void(const ImagePixels&)>& use) {
  // The lock lives until `use` returns, so the image stays locked for the whole time the module
  // reads the view's array.
  ImageLock lock(image, false);
  const ImageView view = image_premultiplied_view(image.w2);
  use({view.data, static_cast<int32_t>(view.width), static_cast<int32_t>(view.height), static_cast<int32_t>(view.stride)});
}

}  // namespace qel
