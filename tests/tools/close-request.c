/* close-request.c: asks a window to close as a window manager does when its close box is clicked:
   a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to the window whose title is the
   argument. Exit status 0 when it was sent, 1 when no such window exists, 2 without a display. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

/* The first window below `parent`, depth first, whose name is `title`; 0 when none is. */
static Window find_titled(Display* display, Window parent, const char* title) {
  char* name = NULL;
  if (XFetchName(display, parent, &name) && name) {
    const int same = strcmp(name, title) == 0;
    XFree(name);
    if (same) return parent;
  }
  Window root, up, *children = NULL;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    for (unsigned int k = 0; k < count && !found; ++k) found = find_titled(display, children[k], title);
    if (children) XFree(children);
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: close-request TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) return 2;
  const Window window = find_titled(display, DefaultRootWindow(display), argv[1]);
  if (!window) return 1;
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
