// face-capture.h: to-image of a face on GTK: a screen's pixels, a base or rich-text face's paint,
// any other view as GTK draws it (a window's client area, children included), each a new image
// of its size in pixels; none for a face without a view.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

Cell capture_face(GtkState& state, const Cell& face);

}  // namespace qel
