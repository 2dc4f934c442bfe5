// view-paint.h: the paint of a face container on GTK, which the container's draw handler asks of
// the core: the face's image, text and draw block (or drawing event) drawn on a surface of the
// container's size and composited over what GTK painted under it (the face's colour, the
// parent). The drawing event's actors draw into that paint through draw-face.
//
// The GUI console paints its terminal so: a rich-text face whose on-drawing actor draws its lines
// with draw-face, and a caret base face (options [caret: face]) that blinks by its colour.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-state.h"

namespace qel {

// The paint of the view's face; false while a paint of that face is under way (the module
// queues another).
bool paint_view(GtkState& state, uint32_t view, void* cairo, int32_t width, int32_t height);

// What raises the drawing event of the view's face.
void raise_drawing(GtkState& state, uint32_t view);

}  // namespace qel
