// widget-font.h: a native widget's font: the face's font object as the widget's CSS.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

// Gives the face's widget the face's font (the system font when the face has none).
void set_widget_font(GtkState& state, FaceView& view, const Cell& face);

}  // namespace qel
