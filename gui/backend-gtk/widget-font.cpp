// widget-font.cpp: a native widget's font (widget-font.h).
#include "gui/backend-gtk/widget-font.h"

namespace qel {

// Widgets keep the theme's font until fonts are made for them.
void set_widget_font(GtkState&, FaceView&, const Cell&) {}

}  // namespace qel
