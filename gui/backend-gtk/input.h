// input.h: pre-translation: one NativeMsg becomes the events the language sees of it, through
// make-event; the answer says whether GTK sees the input too (0: swallowed).
//
// - motion: `over`, when the view differs from the one the pointer was over or the face wants
//   every move (all-over); a motion at the same view and position as the last is dropped;
// - leave: `over` with away, at the pointer's place on the screen;
// - presses and releases: down/up (left), mid-down/mid-up, alt-down/alt-up (right; a right press
//   while another button is held is no event), aux-down/aux-up (the side buttons); the second
//   press of a double click then dbl-click; an alt-down not answered `stop` opens the face's
//   context menu (menus.h), which takes the press;
// - wheel: `wheel`, picked the notches (up positive), at most 200 either way;
// - key press: key-down, then, unless key-down answered `stop`, `key` with the character the key
//   types, or the key word of a key that types none; modifiers and every Alt combination give
//   key-down alone; key release: key-up.
#pragma once

#include "gui/backend-gtk/gtk-module.h"
#include "gui/backend-gtk/gtk-state.h"

namespace qel {

int pre_translate(GtkState& state, const NativeMsg& msg);

// The character a key press types, as the key event reports it: Ctrl+letter 1-26, Ctrl+[ 27,
// Ctrl+\ 28, Ctrl+] 29, Ctrl+Return 10, Ctrl+Space 32, Ctrl+BackSpace 127, BackSpace 8, Tab 9,
// Return 13, Escape 27, else the key's own character; 0 when it types none (other Ctrl
// combinations, every Alt combination).
uint32_t typed_character(const NativeMsg& msg);

}  // namespace qel
