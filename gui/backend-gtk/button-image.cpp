// button-image.cpp: a button's or toggle's image (button-image.h).
#include "gui/backend-gtk/button-image.h"

#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/image-pixels.h"
#include "gui/backend-gtk/widget-data.h"

namespace qel {

namespace {

// The image the facet shows: itself, or a block's first value; none otherwise.
Cell shown_image(const Cell& facet) {
  if (cell_type(facet) == Type::block && block_length(facet) > 0) return *block_cell_at(facet, facet.w1);
  return facet;
}

}  // namespace

void set_button_image(GtkState& state, FaceView& view, const Cell& face) {
  if (view.kind != ViewKind::button && view.kind != ViewKind::toggle) return;
  const Cell image = shown_image(object_field(face, "image"));
  const std::string label = facet_text(object_field(face, "text"));
  if (has_pixels(image))
    with_image_pixels(image, [&](const ImagePixels& pixels) { state.module->set_button_image(view, &pixels, label); });
  else
    state.module->set_button_image(view, nullptr, label);
}

}  // namespace qel
