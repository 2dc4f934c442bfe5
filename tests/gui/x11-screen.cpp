// x11-screen.cpp: the screen of the tests' X server and its selections, read through Xlib (its macros kept out of
// the files that include GoogleTest).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {

// Fills a row-major buffer (index y * width + x) from the root window, keeping only each pixel's
// low 24 bits; every entry starts as 0xFFFFFFFF, so a display that will not open or an XGetImage
// that fails leaves the whole area at that value.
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

// Reads a one-row ScreenArea and copies it out; screen_pixel is the one-wide case of this.
std::vector<uint32_t> screen_row(int x, int y, int width) {
  const ScreenArea area(x, y, width, 1);
  std::vector<uint32_t> row(width);
  for (int at = 0; at < width; ++at) row[at] = area.at(at, 0);
  return row;
}

uint32_t screen_pixel(int x, int y) { return screen_row(x, y, 1)[0]; }

// Each query opens and closes its own connection; an unopenable display reads as unowned.
bool selection_owned(const char* selection) {
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return false;
  const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
  XCloseDisplay(display);
  return owned;
}

// A 1x1 window that is never mapped takes CLIPBOARD for as long as this connection stays open;
// nothing here reads its events, and the destructor's XCloseDisplay ends the ownership along with
// the window.
SilentClipboardOwner::SilentClipboardOwner() {
  Display* display = XOpenDisplay(test_display().c_str());
  connection_ = display;
  if (!display) return;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window, CurrentTime);
  // The sync makes the ownership take effect at the server before the constructor returns.
  XSync(display, False);
}

SilentClipboardOwner::~SilentClipboardOwner() {
  if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
}

namespace {

// The viewable window of the title among the window and those below it, depth first; None.
Window titled_window(Display* display, Window window, const std::string& title) {
  XWindowAttributes attributes;
  char* name = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      XFetchName(display, window, &name)) {
    const bool same = title == name;
    XFree(name);
    if (same) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  // Children come from XQueryTree in stacking order, and the first match found depth first wins.
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
  Window found = None;
  for (unsigned int k = 0; k < count && found == None; ++k) found = titled_window(display, children[k], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

ScreenRectangle window_content(const std::string& title) {
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return {};
  ScreenRectangle rectangle;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  Window child;
  // The origin is translated into root coordinates; with no matching window, the default rectangle
  // is returned.
  if (const Window window = titled_window(display, root, title);
      window != None && XGetWindowAttributes(display, window, &attributes) &&
      XTranslateCoordinates(display, window, root, 0, 0, &rectangle.left, &rectangle.top, &child)) {
    rectangle.width = attributes.width;
    rectangle.height = attributes.height;
  }
  XCloseDisplay(display);
  return rectangle;
}

ScreenPoint pointer_position() {
  Display* display = XOpenDisplay(test_display().c_str());
  if (!display) return {-1, -1};
  Window root, child;
  int x = -1, y = -1, window_x, window_y;
  unsigned int mask;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &window_x, &window_y, &mask);
  XCloseDisplay(display);
  return {x, y};
}

ScreenPaints::ScreenPaints() {
  Display* display = XOpenDisplay(test_display().c_str());
  connection_ = display;
  int error_base;
  // A root-wide damage object reporting raw rectangles gives an event for each painted area, and
  // SubstructureNotify on the root delivers MapNotify for top-level windows.
  if (!display || !XDamageQueryExtension(display, &damage_event_, &error_base)) return;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XSync(display, False);
}

ScreenPaints::~ScreenPaints() {
  if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
}

// Counts damage events after the first MapNotify, treating any event within 8 ms of the previous
// one as the same paint. It stops at `limit`, or once at least one paint has been counted and
// `quiet` has passed. For example, damage at 0, 3 and 20 ms counts 2. Because `last` moves with
// every event, a steady stream arriving every 5 ms counts as 1.
int ScreenPaints::count(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kSameFrame = std::chrono::milliseconds(8);
  auto* display = static_cast<Display*>(connection_);
  if (!display) return 0;
  const Clock::time_point deadline = Clock::now() + limit;
  Clock::time_point last{};
  int paints = 0;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  while (Clock::now() < deadline && !(paints > 0 && Clock::now() - last >= quiet)) {
    if (!XPending(display)) {
      // The 5 ms poll wakes the loop to check the deadline and the quiet time again without
      // spinning.
      poll(&connection, 1, 5);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    // mapped_ is a member, so a map seen in one call still counts in later calls.
    if (event.type == MapNotify) mapped_ = true;
    if (event.type != damage_event_ + XDamageNotify || !mapped_) continue;
    const Clock::time_point now = Clock::now();
    if (paints == 0 || now - last >= kSameFrame) paints++;
    last = now;
  }
  return paints;
}

}  // namespace qel::testing
