// gtk-start.h: the GTK back end's start at the GUI's first use (Services::gui_init): the module
// qel-gtk.so, beside the program, is loaded and started on the display, and its back end becomes
// the active one. Nothing of GTK is loaded before this.
#pragma once

namespace qel {

// The module's file name, in the folder of the running program.
inline constexpr const char* kGtkModuleFile = "qel-gtk.so";

// Loads and starts the module; view no-display when the module is missing or GTK cannot open the
// display.
void start_gtk_module();

}  // namespace qel
