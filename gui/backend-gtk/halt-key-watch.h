// halt-key-watch.h: the core's side of the halt key (the module's halt-key.cpp): while a window
// is watched, a thread of its own asks for a safe point ten times a second, where the module
// looks for the key in the input that waits. So Escape halts code that runs away from the loop
// for as long as it likes, within a tenth of a second and some.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-module.h"

namespace qel {

// Watches the window (its view id) for the module; 0 stops watching.
void watch_halt_key(GtkModule& module, uint32_t window);

}  // namespace qel
