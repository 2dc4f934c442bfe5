// x11-screen.cpp: the screen of the tests' X server and its selections, read through Xlib (its macros kept out of
// the files that include GoogleTest).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {

std::vector<uint32_t> screen_row(int x, int y, int width) {
  std::vector<uint32_t> row(width, 0xFFFFFFFF);
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return row;
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, 1, AllPlanes, ZPixmap)) {
    for (int at = 0; at < width; ++at) row[at] = static_cast<uint32_t>(XGetPixel(image, at, 0)) & 0xFFFFFF;
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return row;
}

uint32_t screen_pixel(int x, int y) { return screen_row(x, y, 1)[0]; }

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
