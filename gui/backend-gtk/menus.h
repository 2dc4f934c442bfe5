// menus.h: a face's menu block as native menus: a window's menu bar, the context menu an
// alt-down opens, and the `menu` event of a pick.
//
// A menu block holds items: a string is an item's text; a block after it is its submenu, a word
// after it the word a pick of the item reports; the word `---` is a separator; anything else is
// passed over. A block met again inside itself is not entered again: a menu that holds itself is
// built once.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

// The window's menu bar from its menu facet: a non-empty block that does not start with the
// word `popup`; no bar otherwise.
void apply_window_menu(GtkState& state, FaceView& window, const Cell& face, MenuBarFit fit);

// After an alt-down the face did not answer with `stop`: the face's menu pops up at the pointer (a
// window's only when its menu starts with `popup`). Whether a menu opened.
bool show_context_menu(GtkState& state, uint32_t view);

// An item was picked: `menu` on the face whose menu it was, picked the item's word (none when the
// item has none).
void menu_picked(GtkState& state, uint32_t view, uint32_t word);

}  // namespace qel
