// widget-para.h: a native widget's alignment and wrapping from the face's para object.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

// Aligns and wraps the face's widget as its para says (the defaults when it has none).
void set_widget_para(GtkState& state, FaceView& view, const Cell& face);

}  // namespace qel
