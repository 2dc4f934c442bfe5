// gtk-display.h: the X server of a GUI benchmark: an Xvfb of its own, started at the first call,
// with GTK's environment pointed at it before anything runs.
#pragma once

#include <glib.h>
#include <stdlib.h>

#include "tools/case-driver/xvfb-server.h"

namespace qel::bench_support {

inline cases::XvfbServer& gtk_display() {
  static cases::XvfbServer server;
  static const bool started = [] {
    if (!server.start()) return false;
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QEL_VIEW");
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("GTK_THEME", "Adwaita", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    return true;
  }();
  (void)started;
  return server;
}

// Runs the main loop until nothing is pending.
inline void drain_main_loop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace qel::bench_support
