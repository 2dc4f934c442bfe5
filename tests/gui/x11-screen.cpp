// x11-screen.cpp: the screen of the tests' X server and its selections, read through Xlib (its macros kept out of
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

bool selection_owned(const char* selection) {
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return false;
  const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
  XCloseDisplay(display);
  return owned;
}

SilentClipboardOwner::SilentClipboardOwner() {
  Display* display = XOpenDisplay(test_display().c_str());
  connection_ = display;
  if (!display) return;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window, CurrentTime);
  XSync(display, False);
}

SilentClipboardOwner::~SilentClipboardOwner() {
  if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
}

}  // namespace qel::testing
