// button-image.h: a button's or toggle's image facet: an image!, or the first image of a block,
// shown in place of its text. Of the six states a button can have an image for, GTK draws two:
// the image as it is, and dimmed while the button is disabled. Anything else shows the text.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

void set_button_image(GtkState& state, FaceView& view, const Cell& face);

}  // namespace qel
