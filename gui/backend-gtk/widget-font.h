// widget-font.h: a native widget's font: the face's font object as the widget's own style
// (family, size in pixels at the display's resolution, weight, slant, underline and strike) and
// smoothing (anti-alias? true grey, the word ClearType subpixels, else the desktop's). The font
// object's state keeps the descriptions (its first value at the display's resolution, its third
// at 96 dots an inch), so a later change of the font reaches the faces that use it. A face
// without a font object shows the theme's font. The font's angle is not a widget's.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

// Gives the face's widget the face's font (the system font when the face has none).
void set_widget_font(GtkState& state, FaceView& view, const Cell& face);

}  // namespace qel
