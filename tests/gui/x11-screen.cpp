// x11-screen.cpp: the screen of the tests' X server and its window manager, read through Xlib (its macros kept out of
// the files that include GoogleTest).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {

uint32_t screen_pixel(int x, int y) {
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return 0xFFFFFFFF;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  const uint32_t pixel = image ? static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xFFFFFFFF;
  if (image) XDestroyImage(image);
  XCloseDisplay(display);
  return pixel;
}

bool window_manager_running() {
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return false;
  const bool running = XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != None;
  XCloseDisplay(display);
  return running;
}

}  // namespace qel::testing
