// window-events.h: a window's changes as its face's events.
//
// - geometry: the frame's position goes into the face's offset and the content's size into its
//   size (logical units; a pair! when the face's size was one), then `move` and `resize` for what
//   changed; while a pointer button is held (the window manager drags the window, and tells the
//   client nothing of the drag itself) `moving` or `resizing` instead, and one `move` or `resize`
//   when the drag ends;
// - a close request: `close` once; `stop` ends the loop waiting for the window; the window stays
//   unless the engine closes it;
// - focus: `focus` (and the keyboard focus goes to the window's selected face) or `unfocus`.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-state.h"

namespace qel {

void window_moved(GtkState& state, const WindowGeometry& geometry);
void window_drag_ended(GtkState& state, uint32_t view);
void window_close_requested(GtkState& state, uint32_t view);
void window_focus(GtkState& state, uint32_t view, bool in);

}  // namespace qel
