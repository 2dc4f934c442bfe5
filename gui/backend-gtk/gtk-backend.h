// gtk-backend.h: the GTK back end: the Backend the routines of system/view/platform call, over
// the module that the GUI's first use loads (gtk-module.h).
//
// Its start writes the desktop's look into system/view (the system font and size from
// gtk-font-name, the DPI from the screen's resolution, the theme's colours), sets the scale
// factor (DPI / 96: every face's offsets and sizes are logical units, pixels are the display's
// own), and installs the services the layers beneath use while GTK runs: the system clipboard,
// the event loop's pass for `wait`, the fatal report's message box and the release of native
// fonts.
#pragma once

#include <memory>

#include "gui/backend-gtk/gtk-module.h"
#include "gui/backend/backend.h"

namespace qel {

// The back end over a started module (the module's init has run).
std::unique_ptr<Backend> make_gtk_backend(GtkModule& module);

// The view of a face of the running GTK back end; null when there is none (a test reads the
// widgets through it).
const FaceView* gtk_face_view(const Cell& face);

// The calls the module makes into the core: the table the module's init receives.
const CoreCalls& gtk_core_calls();

}  // namespace qel
