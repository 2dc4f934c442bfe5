// halt-key.cpp: the watched window (the GUI console's, while it evaluates). What is typed there
// waits until the watch ends, so that no key runs the console's actors under the code it runs,
// and then arrives in order, as typed ahead; Escape asks for Ctrl+C's halt instead and drops
// what was typed ahead of it, as Ctrl+C does on a terminal.
//
// Keys come two ways. While the loop runs (a `wait`, a `view`, a handler's nested loop), every
// event passes the event hook, which asks hold_halt_key first. While the language is busy away
// from the loop, the core calls look_for_halt_key at safe points: it takes what waits for the
// program from GDK (reading the X connection, dispatching nothing), holds the watched window's
// keys, and keeps the rest in order for the next pass of the loop, ahead of what comes later.
#include <deque>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

uint32_t watched = 0;  // the window's view id; 0: none
// The queues live as long as the process and are never destroyed: the back end ends the watch
// from its destructor, which runs at exit and may come after this library's statics are gone.
std::deque<GdkEvent*>& held = *new std::deque<GdkEvent*>;   // its typed keys, in order
std::deque<GdkEvent*>& taken = *new std::deque<GdkEvent*>;  // events to deliver at the next passes, in order
guint replay_source = 0;

void free_all(std::deque<GdkEvent*>& events) {
  for (GdkEvent* event : events) gdk_event_free(event);
  events.clear();
}

// A script's own key events (send_event) are no typing: they go their way, in step with the
// kinds their posting remembered.
bool typed_in_watched(const GdkEvent* event) {
  if (watched == 0 || (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) || event->key.send_event)
    return false;
  const FaceView* view = input_view(event);
  return view && view->window == watched;
}

// One event a pass, as GDK's own source delivers them, so that a loop that ends at a key (Enter
// ending a read) leaves the rest for the next.
gboolean replay_one(gpointer) noexcept {
  if (!taken.empty()) {
    GdkEvent* event = taken.front();
    taken.pop_front();
    hook_event(event);
    gdk_event_free(event);
  }
  if (!taken.empty()) return G_SOURCE_CONTINUE;
  replay_source = 0;
  return G_SOURCE_REMOVE;
}

// Above GDK's own source: what was taken came before what waits there now.
void replay_taken() {
  if (!taken.empty() && replay_source == 0) replay_source = g_idle_add_full(G_PRIORITY_HIGH, replay_one, nullptr, nullptr);
}

}  // namespace

void watch_halt_key(uint32_t window) {
  watched = window;
  if (window != 0) return;
  taken.insert(taken.end(), held.begin(), held.end());
  held.clear();
  replay_taken();
}

bool hold_halt_key(const GdkEvent* event) {
  if (!typed_in_watched(event)) return false;
  if (event->type == GDK_KEY_PRESS && event->key.keyval == GDK_KEY_Escape) {
    free_all(held);
    core->halt_key();
  } else {
    held.push_back(gdk_event_copy(event));
  }
  return true;
}

void look_for_halt_key() {
  GdkDisplay* display = gdk_display_get_default();
  while (GdkEvent* event = gdk_display_get_event(display)) {
    if (hold_halt_key(event)) gdk_event_free(event);
    else taken.push_back(event);
  }
  replay_taken();
}

}  // namespace qel::gtk_module
