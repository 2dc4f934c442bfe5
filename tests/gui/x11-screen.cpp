// x11-screen.cpp: the screen of the tests' X server and its selections, read through Xlib (its macros kept out of
// the files that include GoogleTest).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {

ScreenArea::ScreenArea(int left, int top, int width, int height)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), 0xFFFFFFFF) {
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return;
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap)) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels_[size_t(y) * size_t(width) + size_t(x)] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
  }
  XCloseDisplay(display);
}

std::vector<uint32_t> screen_row(int x, int y, int width) {
  const ScreenArea area(x, y, width, 1);
  std::vector<uint32_t> row(width);
  for (int at = 0; at < width; ++at) row[at] = area.at(at, 0);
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
