// widget-para.h: a native widget's alignment and wrapping from the face's para object: `align`
// (left, center, right), `v-align` (top, middle, bottom) and `wrap?` (none or true wrap; false
// does not). Anything else, or no para, is the type's default: a button or toggle centred, a check
// or radio at the left, both in the middle; a field, area or text at the top left.
//
// - buttons, toggles, checks and radios: their label's alignment;
// - field: the entry's alignment;
// - area: the text view's justification and wrapping, changed in place (the widget stays);
// - text: the label's alignment; without wrapping one line ended with an ellipsis.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

// Aligns and wraps the face's widget as its para says (the defaults when it has none).
void set_widget_para(GtkState& state, FaceView& view, const Cell& face);

}  // namespace qel
