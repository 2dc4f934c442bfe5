// os-events.cpp: make-event (os-events.h).
#include "gui/backend-gtk/os-events.h"

#include "gui/backend/event-dispatch.h"
#include "gui/backend/event.h"
#include "runtime/gc-root.h"

namespace qel {

int make_event(GtkState& state, uint32_t type, uint32_t view, uint32_t flags, EventSnapshot snapshot) {
  const FaceView* face_view = state.views.find(view);
  if (!face_view) return 1;
  snapshot.face_view = view;
  snapshot.window_view = face_view->window;
  // The loop's depth before the handler runs: if the handler closed a window whose loop was
  // waiting, the depth has dropped, and a quit is posted so that loop ends.
  const int32_t depth = state.loop.depth();
  GcRoot<Cell> answer(dispatch_event(os_event_make(type, snapshot_keep(snapshot), flags)));
  if (state.loop.depth() < depth) state.loop.post_quit();
  // Only a `stop` answer keeps the input from GTK.
  return answers_stop(*answer) ? 0 : 1;
}

}  // namespace qel
