// widget-para.cpp: a native widget's alignment and wrapping (widget-para.h).
#include "gui/backend-gtk/widget-para.h"

namespace qel {

// Widgets keep their own alignment until paras are applied to them.
void set_widget_para(GtkState&, FaceView&, const Cell&) {}

}  // namespace qel
