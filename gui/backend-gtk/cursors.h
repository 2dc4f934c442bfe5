// cursors.h: the pointer's shape over a face, from the `cursor:` of its options block: an image!
// is the shape itself; a word names one: I-beam "text", hand "pointer", cross "crosshair",
// resize-ns "ns-resize", resize-ew and resize-we "ew-resize", any other word "default". Without
// one the face shows its parent's.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

// set-cursor-from-options: the face's cursor, replacing the one made before.
void set_cursor_from_options(GtkState& state, FaceView& view, const Cell& face);

}  // namespace qel
